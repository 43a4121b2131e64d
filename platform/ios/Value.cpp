/*
 * Implements a tagged value in which m_Type decides which field counts: m_Integer for booleans and
 * integers, m_Real for reals and dates, m_Bytes for strings and data, and a heap container for
 * arrays and dictionaries. The factories set the tag together with its field. Readers asked for
 * another kind answer with zero, null or a shared empty object, while Append and Set first turn
 * the value into the container they need.
 */
#include "platform/ios/Value.h"

namespace ios
{
namespace
{
// Accessors that return references fall back on these, so a mismatch never hands out a reference
// to a temporary.
const std::string kEmptyString;
const Value kNullValue;
const Value::ArrayType kEmptyArray;
const Value::DictionaryType kEmptyDictionary;
}

Value::Value(const Value& other)
    : m_Type(other.m_Type), m_TypeCode(other.m_TypeCode), m_Integer(other.m_Integer),
      m_Real(other.m_Real), m_Bytes(other.m_Bytes)
{
    // The containers are held by unique_ptr, so a copy has to clone them; cloning the elements
    // comes back here, which makes the copy deep.
    if (other.m_Array)
        m_Array = std::make_unique<ArrayType>(*other.m_Array);
    if (other.m_Dictionary)
        m_Dictionary = std::make_unique<DictionaryType>(*other.m_Dictionary);
}

Value& Value::operator=(const Value& other)
{
    if (this != &other)
    {
        // Copying first keeps an assignment from inside the value itself valid: with v = v.At(0),
        // the element is cloned before the array that holds it is released.
        Value copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Value Value::Boolean(bool value, char typeCode)
{
    Value v;
    v.m_Type = Type::Boolean;
    v.m_TypeCode = typeCode;
    v.m_Integer = value ? 1 : 0;
    return v;
}

Value Value::Integer(int64_t value, char typeCode)
{
    Value v;
    v.m_Type = Type::Integer;
    v.m_TypeCode = typeCode;
    v.m_Integer = value;
    return v;
}

Value Value::Real(double value, char typeCode)
{
    Value v;
    v.m_Type = Type::Real;
    v.m_TypeCode = typeCode;
    // A float is rounded when stored, so 0.1 with code 'f' is held as about 0.100000001 and
    // DoubleValue and comparisons see that rounded number.
    v.m_Real = typeCode == 'f' ? static_cast<double>(static_cast<float>(value)) : value;
    return v;
}

Value Value::String(std::string value)
{
    Value v;
    v.m_Type = Type::String;
    v.m_Bytes = std::move(value);
    return v;
}

Value Value::Data(std::string bytes)
{
    Value v;
    v.m_Type = Type::Data;
    v.m_Bytes = std::move(bytes);
    return v;
}

Value Value::Date(double secondsSinceReferenceDate)
{
    Value v;
    v.m_Type = Type::Date;
    v.m_Real = secondsSinceReferenceDate;
    return v;
}

Value Value::MakeArray()
{
    Value v;
    v.m_Type = Type::Array;
    v.m_Array = std::make_unique<ArrayType>();
    return v;
}

Value Value::MakeDictionary()
{
    Value v;
    v.m_Type = Type::Dictionary;
    v.m_Dictionary = std::make_unique<DictionaryType>();
    return v;
}

bool Value::BoolValue() const
{
    switch (m_Type)
    {
        case Type::Boolean:
        case Type::Integer: return m_Integer != 0;
        case Type::Real: return m_Real != 0.0;
        default: return false;
    }
}

int64_t Value::Int64Value() const
{
    switch (m_Type)
    {
        case Type::Boolean:
        case Type::Integer: return m_Integer;
        case Type::Real:
            // Out-of-range reals saturate instead of being undefined.
            if (!(m_Real == m_Real)) return 0;
            // The bound is 2^63, because INT64_MAX itself has no exact double. NaN has already
            // answered 0; 1e19 gives INT64_MAX and -1.5 truncates to -1.
            if (m_Real >= 9.2233720368547758e18) return INT64_MAX;
            if (m_Real <= -9.2233720368547758e18) return INT64_MIN;
            return static_cast<int64_t>(m_Real);
        default: return 0;
    }
}

int32_t Value::IntValue() const
{
    // Reals are clamped to the 32-bit range here, so 3e9 gives INT32_MAX.
    if (m_Type == Type::Real)
    {
        if (!(m_Real == m_Real)) return 0;
        if (m_Real >= 2147483647.0) return INT32_MAX;
        if (m_Real <= -2147483648.0) return INT32_MIN;
        return static_cast<int32_t>(m_Real);
    }
    // Integers are narrowed rather than clamped: 4294967301 keeps its low 32 bits and gives 5.
    return static_cast<int32_t>(Int64Value());
}

double Value::DoubleValue() const
{
    switch (m_Type)
    {
        case Type::Boolean:
        case Type::Integer: return static_cast<double>(m_Integer);
        case Type::Real: return m_Real;
        default: return 0.0;
    }
}

float Value::FloatValue() const
{
    return static_cast<float>(DoubleValue());
}

const std::string& Value::StringValue() const
{
    return m_Type == Type::String ? m_Bytes : kEmptyString;
}

const std::string& Value::DataValue() const
{
    return m_Type == Type::Data ? m_Bytes : kEmptyString;
}

size_t Value::Count() const
{
    if (m_Array) return m_Array->size();
    if (m_Dictionary) return m_Dictionary->size();
    return 0;
}

const Value& Value::At(size_t index) const
{
    if (!m_Array || index >= m_Array->size())
        return kNullValue;
    return (*m_Array)[index];
}

void Value::Append(Value value)
{
    // A value of another kind loses its content and becomes an array holding just the new element.
    if (m_Type != Type::Array)
        *this = MakeArray();
    m_Array->push_back(std::move(value));
}

const Value::ArrayType& Value::Items() const
{
    return m_Array ? *m_Array : kEmptyArray;
}

const Value* Value::Find(const std::string& key) const
{
    if (!m_Dictionary)
        return nullptr;
    auto it = m_Dictionary->find(key);
    // The pointer leads into the map: adding other keys leaves it valid, but removing this key or
    // assigning over the whole value does not.
    return it == m_Dictionary->end() ? nullptr : &it->second;
}

void Value::Set(const std::string& key, Value value)
{
    if (m_Type != Type::Dictionary)
        *this = MakeDictionary();
    (*m_Dictionary)[key] = std::move(value);
}

bool Value::Remove(const std::string& key)
{
    // True only when an entry was really erased, which UserDefaults relies on to tell a change
    // from a no-op.
    return m_Dictionary && m_Dictionary->erase(key) != 0;
}

const Value::DictionaryType& Value::Entries() const
{
    return m_Dictionary ? *m_Dictionary : kEmptyDictionary;
}

bool Value::operator==(const Value& other) const
{
    // Kinds must match, so Boolean true differs from Integer 1. The type code is not compared:
    // Integer 5 with 'i' equals Integer 5 with 'q'. A NaN real is unequal even to itself, and
    // containers compare element by element through this operator.
    if (m_Type != other.m_Type)
        return false;
    switch (m_Type)
    {
        case Type::Null: return true;
        case Type::Boolean:
        case Type::Integer: return m_Integer == other.m_Integer;
        case Type::Real:
        case Type::Date: return m_Real == other.m_Real;
        case Type::String:
        case Type::Data: return m_Bytes == other.m_Bytes;
        case Type::Array: return Items() == other.Items();
        case Type::Dictionary: return Entries() == other.Entries();
    }
    return false;
}
}
