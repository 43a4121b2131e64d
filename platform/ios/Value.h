#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ios
{
// The host's property-list value: what notifications carry as user info,
// what the Info dictionary, the user defaults, provisioning profiles and
// remote-notification payloads are made of. Numbers keep the one-letter type
// code the platform reports for them ('c' char and booleans, 'i' int,
// 'q' long long, 'f' float, 'd' double, ...), because readers test it.
class Value
{
public:
    enum class Type { Null, Boolean, Integer, Real, String, Data, Date, Array, Dictionary };
    using ArrayType = std::vector<Value>;
    using DictionaryType = std::map<std::string, Value>;

    Value() = default;
    Value(const Value& other);
    Value(Value&& other) noexcept = default;
    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept = default;
    ~Value() = default;

    static Value Boolean(bool value, char typeCode = 'c');
    static Value Integer(int64_t value, char typeCode = 'q');
    static Value Real(double value, char typeCode = 'd');
    static Value String(std::string value);
    static Value Data(std::string bytes);
    // Seconds since 1 January 2001, 00:00:00 UTC.
    static Value Date(double secondsSinceReferenceDate);
    static Value MakeArray();
    static Value MakeDictionary();

    Type GetType() const { return m_Type; }
    bool IsNull() const { return m_Type == Type::Null; }
    bool IsNumber() const { return m_Type == Type::Boolean || m_Type == Type::Integer || m_Type == Type::Real; }
    bool IsString() const { return m_Type == Type::String; }
    bool IsData() const { return m_Type == Type::Data; }
    bool IsDate() const { return m_Type == Type::Date; }
    bool IsArray() const { return m_Type == Type::Array; }
    bool IsDictionary() const { return m_Type == Type::Dictionary; }

    // Number accessors; a value that is not a number answers 0 / false and
    // type code 0.
    char NumberTypeCode() const { return IsNumber() ? m_TypeCode : 0; }
    bool BoolValue() const;
    int32_t IntValue() const;
    int64_t Int64Value() const;
    float FloatValue() const;
    double DoubleValue() const;

    // Text of a string, bytes of a data value; empty for other kinds.
    const std::string& StringValue() const;
    const std::string& DataValue() const;
    double DateValue() const { return m_Type == Type::Date ? m_Real : 0.0; }

    // Arrays.
    size_t Count() const;
    const Value& At(size_t index) const;
    void Append(Value value);
    const ArrayType& Items() const;

    // Dictionaries.
    const Value* Find(const std::string& key) const;
    void Set(const std::string& key, Value value);
    bool Remove(const std::string& key);
    const DictionaryType& Entries() const;

    bool operator==(const Value& other) const;
    bool operator!=(const Value& other) const { return !(*this == other); }

private:
    Type m_Type = Type::Null;
    char m_TypeCode = 0;
    int64_t m_Integer = 0;
    double m_Real = 0.0;
    std::string m_Bytes;
    std::unique_ptr<ArrayType> m_Array;
    std::unique_ptr<DictionaryType> m_Dictionary;
};
}
