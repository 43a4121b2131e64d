/*
 * Sends a style's fields through a transfer visitor in one fixed order, so the same code reads,
 * writes and describes the serialized form. The states and offsets go through index loops that
 * pair GetState and GetOffset with name tables, which ties the tables to the member order in the
 * class. RemapReferences is a shorter path that visits just the object references. The template
 * bodies live here, so each visitor type used elsewhere needs its explicit instantiation at the
 * end.
 */
#include "gui/GUIStyle.h"
#include "render/textures/Texture2D.h"
#include "serialize/PPtrRemapVisitor.h"
#include "serialize/SafeReadVisitor.h"
#include "serialize/StreamReadVisitor.h"
#include "serialize/StreamWriteVisitor.h"
#include "serialize/TypeTreeGenerateVisitor.h"
#include "text/Font.h"

namespace
{
// Meta flag of the nodes of small float vectors and float colours.
const uint32_t kVectorMetaFlag = 0x200000;

// A float colour under the stored name "ColorRGBA": r, g, b, a.
struct TransferredColor
{
    // A reference, so a reading visitor writes straight into the state's own colour and nothing is
    // copied back afterwards.
    ColorRGBAf& color;
    static const char* GetTypeString() { return "ColorRGBA"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(color.r, "r", 1);
        transfer.Transfer(color.g, "g", 1);
        transfer.Transfer(color.b, "b", 1);
        transfer.Transfer(color.a, "a", 1);
    }
};
} // namespace

template<class TransferFunction>
void GUIStyleState::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Background, "m_Background");
    TransferredColor color{m_TextColor};
    transfer.Transfer(color, "m_TextColor", kVectorMetaFlag);
}

template<class TransferFunction>
void GUIStyle::Transfer(TransferFunction& transfer)
{
    // The order must follow the member declarations: GetState(i) steps from m_Normal, so index 4
    // is both m_OnNormal and the fifth name.
    static const char* const kStateNames[kStateCount] = {"m_Normal",   "m_Hover",   "m_Active",   "m_Focused",
                                                         "m_OnNormal", "m_OnHover", "m_OnActive", "m_OnFocused"};
    static const char* const kOffsetNames[kOffsetCount] = {"m_Border", "m_Margin", "m_Padding", "m_Overflow"};
    transfer.Transfer(m_Name, "m_Name");
    transfer.Align();
    for (int i = 0; i < kStateCount; ++i)
        transfer.Transfer(GetState(i), kStateNames[i]);
    for (int i = 0; i < kOffsetCount; ++i)
        transfer.Transfer(GetOffset(i), kOffsetNames[i]);
    transfer.Transfer(m_Font, "m_Font");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_Alignment, "m_Alignment");
    // The flag is held as a uint8_t, so the stored type name "bool" has to be given explicitly.
    transfer.TransferWithTypeName(m_WordWrap, "m_WordWrap", "bool");
    transfer.TransferWithTypeName(m_RichText, "m_RichText", "bool");
    // Two one-byte flags precede this, so the stream is aligned again before the four-byte
    // m_TextClipping.
    transfer.Align();
    transfer.Transfer(m_TextClipping, "m_TextClipping");
    transfer.Transfer(m_ImagePosition, "m_ImagePosition");
    transfer.Transfer(m_ContentOffset, "m_ContentOffset", kVectorMetaFlag);
    transfer.Transfer(m_FixedWidth, "m_FixedWidth");
    transfer.Transfer(m_FixedHeight, "m_FixedHeight");
    transfer.TransferWithTypeName(m_StretchWidth, "m_StretchWidth", "bool");
    transfer.TransferWithTypeName(m_StretchHeight, "m_StretchHeight", "bool");
    transfer.Align();
}

void GUIStyle::RemapReferences(PPtrRemapVisitor& visitor, uint32_t metaFlags)
{
    // The push and the pop below test the same unchanged value, which keeps the visitor's flag
    // stack balanced.
    if (metaFlags != 0)
        visitor.PushMetaFlag(metaFlags);
    for (int i = 0; i < kStateCount; ++i)
        RemapPPtr(GetState(i).m_Background, visitor.GetFunctor(), visitor.GetMetaFlags(), visitor.GetWriteBack());
    RemapPPtr(m_Font, visitor.GetFunctor(), visitor.GetMetaFlags(), visitor.GetWriteBack());
    if (metaFlags != 0)
        visitor.PopMetaFlag();
}

template void GUIStyle::Transfer(StreamReadVisitor&);
template void GUIStyle::Transfer(SwappedStreamReadVisitor&);
template void GUIStyle::Transfer(StreamWriteVisitor&);
template void GUIStyle::Transfer(SafeReadVisitor&);
template void GUIStyle::Transfer(TypeTreeGenerateVisitor&);
template void GUIStyle::Transfer(PPtrRemapVisitor&);
