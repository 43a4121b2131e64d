#pragma once
// The check of the values a text object read from its file (a font, a text
// mesh, a GUI text): each value out of the range its use needs is listed as
// "<field> <value> (<range>)" and replaced by its default; one report names
// them all with the object's file (see serialize/ObjectDataFaults.h).
#include "serialize/ObjectDataFaults.h"
#include <cmath>
#include <cstdio>
#include <string>

// A text's stored character size, line spacing or tab size beyond this
// (in either sign) lays its glyphs out beyond any scene.
constexpr float kMaxTextSpacing = 1e6f;
// A text's stored offset beyond this (in either sign: a text mesh's depth,
// a GUI text's pixels) places its glyphs outside any scene or screen.
constexpr float kMaxTextOffset = 1e6f;

class LoadedFieldChecks
{
public:
    // Lists a value out of its range (the value as read, the range as said).
    void Fault(const char* field, const std::string& value, const char* range)
    {
        m_Faults += (m_Faults.empty() ? "" : ", ") + std::string(field) + " " + value + " (" + range + ")";
    }
    // A float that must be finite.
    void Finite(const char* field, float& value, float fallback)
    {
        if (std::isfinite(value))
            return;
        Fault(field, Text(value), "a finite number");
        value = fallback;
    }
    // A float that must be finite and at most limit in size (a size or a
    // spacing the layout multiplies into positions); the limit as said.
    void Bounded(const char* field, float& value, float limit, const char* range, float fallback)
    {
        if (std::isfinite(value) && std::fabs(value) <= limit)
            return;
        Fault(field, Text(value), range);
        value = fallback;
    }
    // An integer within [low, high]; the range as said in the report.
    template<class T>
    void Within(const char* field, T& value, long long low, long long high, const char* range, T fallback)
    {
        if (static_cast<long long>(value) >= low && static_cast<long long>(value) <= high)
            return;
        Fault(field, std::to_string(value), range);
        value = fallback;
    }
    bool Empty() const { return m_Faults.empty(); }
    // Reports "<what> with values out of their range: <faults>; they are read
    // as their defaults" for the object when anything was listed.
    void Report(const Object& object, const std::string& what) const
    {
        if (!m_Faults.empty())
            ReportObjectDataFault(object, what + " with values out of their range: " + m_Faults +
                                              "; they are read as their defaults");
    }

    static std::string Text(float value)
    {
        char text[32];
        std::snprintf(text, sizeof(text), "%g", double(value));
        return text;
    }

private:
    std::string m_Faults;
};
