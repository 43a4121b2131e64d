#include "platform/ios/Device.h"
#include "platform/ios/DamagedHomeFiles.h"
#include "platform/ios/ShownText.h"
#include "platform/ios/FileManager.h"
#include "platform/ios/Host.h"
#include "platform/ios/NotificationCenter.h"
#include "platform/ios/SystemLog.h"
#include "platform/ios/UnsavedCopies.h"
#include <algorithm>
#include <cstring>
#include <cctype>
#include <cstdlib>
#include <uuid/uuid.h>

namespace ios
{
const char* const kDeviceOrientationDidChangeNotification = "UIDeviceOrientationDidChangeNotification";

int CompareVersions(const std::string& a, const std::string& b)
{
    size_t i = 0, j = 0;
    while (i < a.size() || j < b.size())
    {
        unsigned long x = 0, y = 0;
        while (i < a.size() && a[i] != '.')
        {
            if (std::isdigit(static_cast<unsigned char>(a[i])))
                x = x * 10 + unsigned(a[i] - '0');
            ++i;
        }
        while (j < b.size() && b[j] != '.')
        {
            if (std::isdigit(static_cast<unsigned char>(b[j])))
                y = y * 10 + unsigned(b[j] - '0');
            ++j;
        }
        if (x != y)
            return x < y ? -1 : 1;
        if (i < a.size()) ++i;
        if (j < b.size()) ++j;
    }
    return 0;
}

namespace
{
bool IsUUIDText(const std::string& text)
{
    uuid_t id;
    return text.size() == 36 && uuid_parse(text.c_str(), id) == 0;
}

// The one identifier a file holds among other text (written twice, after a
// byte-order mark of two-byte text, beside a line of something else): every
// run of 36 bytes in the identifier's form, cut off by no other letter or
// digit, is the same identifier in any case. It is shown as cased gives the
// first run, or in upper case (as this device writes it) when the runs
// differ in case; empty when there is none, or more than one.
std::string OneIdentifierWithin(const std::string& text, std::string (*cased)(std::string))
{
    const auto isWordByte = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-'; };
    const auto upper = [](std::string run) {
        std::transform(run.begin(), run.end(), run.begin(),
                       [](char c) { return char(std::toupper(static_cast<unsigned char>(c))); });
        return run;
    };
    std::string first;
    bool casesDiffer = false;
    for (size_t i = 0; i + 36 <= text.size(); ++i)
    {
        if ((i > 0 && isWordByte(text[i - 1])) || (i + 36 < text.size() && isWordByte(text[i + 36])))
            continue;
        const std::string run = text.substr(i, 36);
        if (!IsUUIDText(run))
            continue;
        if (first.empty())
            first = run;
        else if (upper(run) != upper(first))
            return std::string();
        else
            casesDiffer = casesDiffer || run != first;
        i += 35;
    }
    if (first.empty())
        return std::string();
    return casesDiffer ? upper(first) : cased(first);
}
}

StoredVendorIdentifier ReadStoredVendorIdentifier(std::string stored)
{
    // The device's own form: the identifier and one line end (or none, or
    // one of another system, as a file written by hand).
    std::string identifier = stored;
    for (const char* end : {"\r\n", "\n"})
        if (identifier.size() > std::strlen(end) &&
            identifier.compare(identifier.size() - std::strlen(end), std::string::npos, end) == 0)
        {
            identifier.resize(identifier.size() - std::strlen(end));
            break;
        }
    // This device writes upper case; older builds read lower case as it
    // stood and named their saves after it, so it reads so still. Both cases
    // at once no build wrote nor named a save after: that is the device's
    // identifier with its letters damaged, read in upper case.
    std::string (*inOneCase)(std::string) = [](std::string text) {
        const bool lower = std::any_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'f'; });
        const bool upper = std::any_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'F'; });
        if (lower && upper)
            std::transform(text.begin(), text.end(), text.begin(),
                           [](char c) { return c >= 'a' && c <= 'f' ? char(c - 'a' + 'A') : c; });
        return text;
    };
    const std::string own = inOneCase(identifier);
    if (IsUUIDText(identifier) && own == identifier)
        return {identifier, std::string()};
    if (IsUUIDText(identifier))
        return {own, "holds its identifier in both cases (" + ShownText(identifier) + ")"};
    // An identifier among bytes this device never writes (spaces, line ends,
    // a byte-order mark, NULs, braces) is still the identifier the saves are
    // named after, so that no save is left behind.
    std::string within;
    for (size_t i = 0; i < stored.size(); ++i)
    {
        const unsigned char c = static_cast<unsigned char>(stored[i]);
        if (c == 0xEF && stored.compare(i, 3, "\xEF\xBB\xBF") == 0)
            i += 2;
        else if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\0' && c != '{' && c != '}')
            within.push_back(char(c));
    }
    within = inOneCase(within);
    if (IsUUIDText(within))
        return {within, "holds its identifier among other bytes (" + ShownText(stored) + ")"};
    // The identifier among other text: the same one wherever it stands
    // (text of two bytes a letter read without its NULs).
    std::string narrowed;
    for (const char c : stored)
        if (c != '\0')
            narrowed.push_back(c);
    if (const std::string one = OneIdentifierWithin(narrowed, inOneCase); !one.empty())
        return {one, "holds its identifier among other text (" + ShownText(stored) + ")"};
    // The identifier written more than once with nothing between, or split
    // across lines in text of two bytes a letter: the bytes above without
    // the byte-order marks of such text are the one identifier, once or
    // over and over.
    std::string joined;
    for (size_t i = 0; i < within.size(); ++i)
    {
        const unsigned char c = static_cast<unsigned char>(within[i]);
        const unsigned char next = i + 1 < within.size() ? static_cast<unsigned char>(within[i + 1]) : 0;
        if ((c == 0xFE && next == 0xFF) || (c == 0xFF && next == 0xFE))
            ++i;
        else
            joined.push_back(char(c));
    }
    joined = inOneCase(joined);
    bool repeated = !joined.empty() && joined.size() % 36 == 0 && IsUUIDText(joined.substr(0, 36));
    for (size_t at = 36; repeated && at < joined.size(); at += 36)
        repeated = joined.compare(at, 36, joined, 0, 36) == 0;
    if (repeated)
        return {joined.substr(0, 36), "holds its identifier among other text (" + ShownText(stored) + ")"};
    // This device writes an identifier and a line end, nothing else: a file
    // that holds anything else is damaged, named without its line ends
    // (which are not the damage).
    while (!stored.empty() && (stored.back() == '\n' || stored.back() == '\r'))
        stored.pop_back();
    return {std::string(),
            stored.empty() ? std::string("is empty") : "holds no vendor identifier (" + ShownText(stored) + ")"};
}

Device::Device(const DeviceProfile& profile, std::string vendorIdentifierPath, NotificationCenter& center,
               std::string home)
    : m_SystemName(profile.systemName), m_SystemVersion(profile.systemVersion), m_Model(profile.model),
      m_Name(profile.name), m_Machine(profile.machine),
      m_Idiom(profile.idiom == "pad" ? UserInterfaceIdiom::Pad : UserInterfaceIdiom::Phone),
      m_VendorIdentifierPath(std::move(vendorIdentifierPath)), m_Home(std::move(home)), m_Center(center)
{
}

Device* Device::Current()
{
    Host* host = Host::Current();
    return host ? &host->CurrentDevice() : nullptr;
}

Device::~Device()
{
    if (m_VendorIdentifierUnwritten)
        KeepVendorIdentifier();
}

bool Device::KeepVendorIdentifier()
{
    std::string error;
    if (WriteFileAtomically(m_VendorIdentifierPath, m_VendorIdentifier + "\n", &error))
    {
        if (!m_VendorIdentifierFailure.empty())
            SystemLog("Vendor identifier written again after the failure reported before: %s",
                      ShownPath(m_VendorIdentifierPath).c_str());
        m_VendorIdentifierUnwritten = false;
        m_VendorIdentifierFailure.clear();
        NoteCopySaved(m_VendorIdentifierPath);
        return true;
    }
    // The next launch would make another identifier, and the saves named
    // after this one would not be found: the session's progress is not
    // kept where that launch looks for it.
    NoteCopyNotSaved(m_VendorIdentifierPath,
                     error + ": the next launch makes another vendor identifier and does not find the saves named "
                             "after this one");
    if (error != m_VendorIdentifierFailure)
        SystemLog("Could not keep the vendor identifier: %s", error.c_str());
    m_VendorIdentifierFailure = error;
    return false;
}

const std::string& Device::IdentifierForVendor()
{
    if (!m_VendorIdentifier.empty())
    {
        if (m_VendorIdentifierUnwritten)
            KeepVendorIdentifier();
        return m_VendorIdentifier;
    }
    std::string stored;
    // Never read through a link (one out of the home is refused first).
    std::string reason = m_Home.empty() ? std::string() : OutsideFolderReason(m_VendorIdentifierPath, m_Home);
    const FileReadOutcome outcome = !reason.empty()
                                        ? FileReadOutcome::NotARegularFile
                                        : ReadRegularFile(m_VendorIdentifierPath, kMaxReadFileSize, &stored, &reason,
                                                          nullptr, false);
    bool keep = true;
    if (outcome == FileReadOutcome::Read)
    {
        const StoredVendorIdentifier read = ReadStoredVendorIdentifier(stored);
        if (read.found.empty())
        {
            m_VendorIdentifier = read.identifier;
            return m_VendorIdentifier;
        }
        if (!read.identifier.empty())
        {
            // The identifier a damaged file still holds: named once, and
            // written again in the form it is read in.
            SystemLog("Vendor identifier file %s %s; reading it as %s", ShownPath(m_VendorIdentifierPath).c_str(),
                      read.found.c_str(), read.identifier.c_str());
            NoteHomeFileDamaged(m_VendorIdentifierPath,
                                read.found + ": it is read as " + read.identifier + " and written again");
            m_VendorIdentifier = read.identifier;
            m_VendorIdentifierUnwritten = true;
            KeepVendorIdentifier();
            return m_VendorIdentifier;
        }
        SystemLog("Vendor identifier file %s %s; making a new identifier", ShownPath(m_VendorIdentifierPath).c_str(),
                  read.found.c_str());
        NoteHomeFileDamaged(m_VendorIdentifierPath, read.found + ": a new identifier replaces it");
    }
    else if (outcome != FileReadOutcome::Missing)
    {
        // What stands there is not a file this device wrote: it stays, and
        // it is damaged data all the same, as this run's saves are named
        // after an identifier that the next launch does not find.
        keep = false;
        SystemLog("Vendor identifier file %s cannot be read (%s); a new identifier is used for this run only",
                  ShownPath(m_VendorIdentifierPath).c_str(), reason.c_str());
        NoteHomeFileDamaged(m_VendorIdentifierPath, "cannot be read (" + ShownText(reason, false, kShownPathLength) +
                                                        "): a new identifier is used for this run only");
    }
    uuid_t id;
    uuid_generate_random(id);
    char text[37];
    uuid_unparse_upper(id, text);
    m_VendorIdentifier = text;
    if (keep)
    {
        m_VendorIdentifierUnwritten = true;
        KeepVendorIdentifier();
    }
    return m_VendorIdentifier;
}

void Device::SetOrientation(DeviceOrientation orientation)
{
    if (orientation == m_Orientation)
        return;
    m_Orientation = orientation;
    if (IsGeneratingDeviceOrientationNotifications())
        m_Center.Post(kDeviceOrientationDidChangeNotification, this);
}

const char* const kScreenDidConnectNotification = "UIScreenDidConnectNotification";
const char* const kScreenDidDisconnectNotification = "UIScreenDidDisconnectNotification";

std::vector<const Screen*> Screen::Screens()
{
    std::vector<const Screen*> screens;
    if (Host* host = Host::Current())
    {
        screens.push_back(&host->MainScreen());
        for (const auto& screen : host->ExternalScreens())
            screens.push_back(screen.get());
    }
    return screens;
}

const Screen* Screen::Main()
{
    Host* host = Host::Current();
    return host ? &host->MainScreen() : nullptr;
}
}
