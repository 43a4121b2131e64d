#include "scripting/TextAsset.h"

bool TextAsset::SetScriptText(const std::string& text, bool flag)
{
    (void)flag;
    m_Script = text;
    return true;
}

const std::string& TextAsset::GetAuxiliaryString() const
{
    static const std::string s_Empty;
    return s_Empty;
}

QUARN_IMPLEMENT_OBJECT_TRANSFERS(TextAsset)
