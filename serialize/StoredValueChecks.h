#pragma once
#include "core/math/Color.h"
#include "core/math/Quaternion.h"
#include "core/math/Vector3.h"
#include "serialize/CachedStreamReader.h"
#include <cmath>
#include <initializer_list>
#include <string>

class Object;

// Checks of values read from stored data that their fields cannot hold: an
// enumeration past its values, a float that is not a number or breaks the
// maths it feeds. Such a value is damage: where the bytes are a data file's,
// the file, the object read and the field are named once and the file is
// noted as damaged (serialize/DataFaults.h), so that the run ends saying so;
// the field then holds a value its users can work with.

// A stored coordinate or size beyond this lies outside any scene: a float
// past a million holds no better than a tenth of a unit, too coarse for what
// a scene places, sizes or simulates (and products of a few such values still
// fit in a float, where 3e38 overflows at once).
constexpr float kMaxStoredCoordinate = 1e6f;
// A stored scale nearer 0 than this flattens what it scales: its inverse
// (normals, the world-to-local matrix) is no longer finite maths.
constexpr float kMinStoredScale = 1e-9f;

// Reports a damaged value read from the source. Bytes of a data file go to
// the persistent manager (the file being read on this thread); other bytes
// (an object copied in memory) are only reported. With say false the caller
// has reported it already: it is only noted. The value is replaced all the
// same while reports are off.
void ReportDamagedStoredValue(const CacheReaderBase* source, const char* field, const std::string& what, bool say = true);

// The same for a value of a loaded object that its own code checks once it
// is read (a script's field checked against what its use needs): the file
// holding the object and its place there are named, and the file is noted
// as damaged, once for each field of the place (every copy of a prefab holds
// the same value). An object of no file (made at run time) is only reported.
void ReportDamagedObjectValue(int instanceID, const char* field, const std::string& what);
// The same for an object read from a file only; one made at run time (no
// stored place) is left to its caller's own line. Answers whether the object
// came from a file.
bool ReportDamagedValueOfStoredObject(int instanceID, const char* field, const std::string& what);
// The file holding the loaded object and its path ID there: the place its
// read was named by (an object read from bytes of a file that the persistent
// manager did not read, or one its file no longer maps), else where the
// persistent manager read it from (the file it maps to, or the scene file
// read whole into the range of IDs that holds it); for a copy, the place of
// its original. False for an object of no file.
bool FindStoredPlace(int instanceID, std::string* path, int64_t* object);

// Whether this is the first report of what is damaged in the stored object
// (a field, or the phrase of the damage): the clones of one stored object
// find what it gave them, which is named once.
bool FirstReportOfStoredObject(const std::string& path, int64_t object, const std::string& what);

// The copy of an object takes its original's place: the values its checks
// find were the original's. Nothing is looked up or kept: the copy names its
// original (Object::GetOriginalInstanceID), whose place is found when a
// check reports damage.
void NoteCopiedObject(Object& copy, Object& original);
// The same by instance IDs, for a copy that is no registered object: the
// original's place is looked up and kept for the copy.
void RememberStoredPlaceOfClone(int cloneInstanceID, int originalInstanceID);

// Remembers the file and the place there of an object read from the source,
// for the checks its own code makes once it is read. The persistent
// manager's own reads (PersistentManagerReadScope) keep nothing: it maps
// the objects it reads to their files itself. Bytes of no file are not kept.
void RememberStoredPlace(int instanceID, const CacheReaderBase* source);
void RememberStoredPlace(Object& object, const CacheReaderBase* source);
// The same for the object of the path ID that a file's reader reads: every
// object read from a file is remembered so, whatever its class and file, so
// that a check its class makes once it is read names the file.
void RememberStoredPlace(Object& object, const CacheReaderBase* source, int64_t pathID);
// Keeps the place of an object in the file under the path: for an object
// whose file stops mapping it while it lives (or, when it was copied, after
// it has gone). The object, when given, forgets it as it goes (unless it was
// copied).
void KeepStoredPlace(int instanceID, const std::string& path, int64_t object, Object* live);
// Forgets the kept place of an object that goes (its instance ID is not used
// again): an object that holds one does as it is destroyed.
void ForgetStoredPlace(int instanceID);

// The name of the file an object of the source is read from, as the other
// lines of its damage give it: the persistent manager's name for the file
// ("level0") when it reads that object on this thread, else the source's
// path.
std::string ShownPathOfObjectRead(const CacheReaderBase* source, int64_t pathID);

// While one lives on a thread, the objects read there are read by the
// persistent manager, which maps each to its file and path ID itself: their
// reads remember no place.
class PersistentManagerReadScope
{
public:
    PersistentManagerReadScope();
    ~PersistentManagerReadScope();
    PersistentManagerReadScope(const PersistentManagerReadScope&) = delete;
    PersistentManagerReadScope& operator=(const PersistentManagerReadScope&) = delete;
};

// While one lives on a thread, its reads report and note no damaged value:
// for a transient read ahead of the load, which reports what it finds.
class StoredValueReportsOff
{
public:
    StoredValueReportsOff();
    ~StoredValueReportsOff();
    StoredValueReportsOff(const StoredValueReportsOff&) = delete;
    StoredValueReportsOff& operator=(const StoredValueReportsOff&) = delete;
};

// Whether reads on this thread report and note damaged values (no
// StoredValueReportsOff lives on it).
bool StoredValueReportsAreOn();

// While one lives on a thread, a damaged value reported there is the element
// of that index of the list just read (whose elements are checked once the
// whole list is read, when the reader stands past its last one).
class StoredListElementScope
{
public:
    explicit StoredListElementScope(int element);
    ~StoredListElementScope();
    StoredListElementScope(const StoredListElementScope&) = delete;
    StoredListElementScope& operator=(const StoredListElementScope&) = delete;

private:
    const int m_Before;
};

// Lists the next damaged values again, as at the start of a run (with the
// data faults: ResetDataFaults).
void ResetStoredValueReports();

// The same for what a transfer reads; nothing for a transfer that writes.
template<class TransferFunction>
void ReportDamagedStoredValue(TransferFunction& transfer, const char* field, const std::string& what, bool say = true)
{
    if constexpr (requires { transfer.GetCachedReader().GetSource(); })
        if (transfer.IsReading())
            ReportDamagedStoredValue(transfer.GetCachedReader().GetSource(), field, what, say);
}

// The bytes a transfer reads; null for a transfer that writes.
template<class TransferFunction>
const CacheReaderBase* GetTransferSource(TransferFunction& transfer)
{
    if constexpr (requires { transfer.GetCachedReader().GetSource(); })
        return transfer.IsReading() ? transfer.GetCachedReader().GetSource() : nullptr;
    else
        return nullptr;
}

// The phrase of a value that is none of its field's values.
std::string DescribeDamagedEnumeration(long long value, long long first, long long last, long long fallback);

// A stored enumeration whose values are first..last: any other value read is
// damage and reads as the fallback. Answers whether the value was kept.
template<class TransferFunction, class T>
bool CheckStoredEnumeration(TransferFunction& transfer, T& value, const char* field, long long first, long long last,
                            T fallback)
{
    if (!transfer.IsReading() || (static_cast<long long>(value) >= first && static_cast<long long>(value) <= last))
        return true;
    ReportDamagedStoredValue(transfer, field,
                             DescribeDamagedEnumeration(static_cast<long long>(value), first, last,
                                                        static_cast<long long>(fallback)));
    value = fallback;
    return false;
}

// The same for an enumeration whose values are listed.
template<class TransferFunction, class T>
bool CheckStoredEnumeration(TransferFunction& transfer, T& value, const char* field, std::initializer_list<long long> values,
                            T fallback)
{
    if (!transfer.IsReading())
        return true;
    for (long long allowed : values)
        if (static_cast<long long>(value) == allowed)
            return true;
    ReportDamagedStoredValue(transfer, field,
                             "the value " + std::to_string(static_cast<long long>(value)) +
                                 ", which is none of its values: it reads as " +
                                 std::to_string(static_cast<long long>(fallback)));
    value = fallback;
    return false;
}

// The phrase of a float that its field cannot hold.
std::string DescribeDamagedFloat(float value, float fallback);

// A stored float that must be finite and at most limit in size (the maths it
// feeds overflows past that): any other value read is damage and reads as
// the fallback. Answers whether the value was kept.
template<class TransferFunction>
bool CheckStoredFloat(TransferFunction& transfer, float& value, const char* field, float limit, float fallback)
{
    if (!transfer.IsReading() || (std::isfinite(value) && std::fabs(value) <= limit))
        return true;
    ReportDamagedStoredValue(transfer, field, DescribeDamagedFloat(value, fallback));
    value = fallback;
    return false;
}

// A stored float whose values are low..high: another is damage. A setting
// that the code clamps to its values reads clamped into them (as the fallback
// when it is not a number); one whose nearest value no frame can run with (a
// time step of 0 clamps to the smallest, and asks thousands of steps of every
// frame) reads as the fallback. Answers whether the value was kept.
enum class StoredRangeRead
{
    Clamped,
    Fallback,
};
std::string DescribeDamagedRange(float value, float low, float high, float kept);
template<class TransferFunction>
bool CheckStoredFloatRange(TransferFunction& transfer, float& value, const char* field, float low, float high, float fallback,
                           StoredRangeRead read = StoredRangeRead::Clamped)
{
    if (!transfer.IsReading() || (value >= low && value <= high))
        return true;
    const float kept =
        std::isnan(value) || read == StoredRangeRead::Fallback ? fallback : (value < low ? low : high);
    ReportDamagedStoredValue(transfer, field, DescribeDamagedRange(value, low, high, kept));
    value = kept;
    return false;
}

// Stored vectors: each component finite and at most limit in size, else
// the vector is damage and that component reads as the fallback's. With
// minimum above 0, a component nearer 0 than it (a scale that flattens what
// it scales) is damage too: it is named and kept, as it may be meant.
std::string DescribeDamagedVector(const Vector3f& value, const Vector3f& kept);
template<class TransferFunction>
bool CheckStoredVector(TransferFunction& transfer, Vector3f& value, const char* field, float limit, const Vector3f& fallback,
                       float minimum = 0.0f)
{
    if (!transfer.IsReading())
        return true;
    Vector3f kept = value;
    bool damaged = false;
    for (int i = 0; i < 3; ++i)
    {
        if (!std::isfinite(value[i]) || std::fabs(value[i]) > limit)
        {
            kept[i] = fallback[i];
            damaged = true;
        }
        else if (std::fabs(value[i]) < minimum)
            damaged = true;
    }
    if (!damaged)
        return true;
    ReportDamagedStoredValue(transfer, field, DescribeDamagedVector(value, kept));
    value = kept;
    return false;
}

// A stored rotation: a quaternion of finite components whose length is 1
// within what float rounding leaves. Another is damage: its components that
// are not numbers read as 0, and it reads normalised, or as no rotation
// when it is too short to normalise.
std::string DescribeDamagedRotation(const Quaternionf& value, const Quaternionf& kept);
template<class TransferFunction>
bool CheckStoredRotation(TransferFunction& transfer, Quaternionf& value, const char* field)
{
    if (!transfer.IsReading())
        return true;
    const bool finite = std::isfinite(value.x) && std::isfinite(value.y) && std::isfinite(value.z) && std::isfinite(value.w);
    auto lengthOf = [](const Quaternionf& q) {
        return std::sqrt(double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z + double(q.w) * q.w);
    };
    if (finite && std::fabs(lengthOf(value) - 1.0) <= 1e-3)
        return true;
    auto finiteOrZero = [](float component) { return std::isfinite(component) ? component : 0.0f; };
    Quaternionf kept = {finiteOrZero(value.x), finiteOrZero(value.y), finiteOrZero(value.z), finiteOrZero(value.w)};
    const double length = lengthOf(kept);
    if (length < 1e-5 || !std::isfinite(length))
        kept = Quaternionf{0.0f, 0.0f, 0.0f, 1.0f};
    else
        kept = Quaternionf{float(kept.x / length), float(kept.y / length), float(kept.z / length), float(kept.w / length)};
    ReportDamagedStoredValue(transfer, field, DescribeDamagedRotation(value, kept));
    value = kept;
    return false;
}

// A stored colour component past this in either sign is no colour: the
// brightest HDR colour a half-float target holds is 65504.
constexpr float kMaxStoredColorComponent = 65504.0f;

// A stored colour: each component finite and at most kMaxStoredColorComponent
// in size, else the colour is damage and reads as the fallback (a colour
// whose one component stands out is no colour meant). Answers whether the
// colour was kept.
std::string DescribeDamagedColor(const ColorRGBAf& value, const ColorRGBAf& kept);
template<class TransferFunction>
bool CheckStoredColor(TransferFunction& transfer, ColorRGBAf& value, const char* field, const ColorRGBAf& fallback)
{
    if (!transfer.IsReading())
        return true;
    const float components[4] = {value.r, value.g, value.b, value.a};
    bool damaged = false;
    for (float component : components)
        damaged = damaged || !std::isfinite(component) || std::fabs(component) > kMaxStoredColorComponent;
    if (!damaged)
        return true;
    ReportDamagedStoredValue(transfer, field, DescribeDamagedColor(value, fallback));
    value = fallback;
    return false;
}
