/*
 * Feeds one input to the configuration reader and to the store, and aborts the process when a rule
 * about the results is broken. Malformed text is no failure in itself.
 */
#include "AnalyticsConfigFuzzEntry.h"
#include "scriptapi/analytics/AnalyticsConfig.h"
#include "scriptapi/analytics/AnalyticsSession.h"
#include "tests/support/FuzzProcess.h"
#include <algorithm>
#include <cstdlib>
#include <string>

namespace
{
namespace QA = QuarnEngine::Analytics;

void Require(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

void AnalyticsConfigFuzzInitialize() { InitializeFuzzManagedRuntime(); }

int AnalyticsConfigFuzzOne(const uint8_t* data, size_t size)
{
    AnalyticsConfigFuzzInitialize();
    const std::string text(reinterpret_cast<const char*>(data), size);

    QA::AnalyticsConfig* config = QA::AnalyticsConfig::New();
    // A null or empty platform list is left out: the rule ties enabled to the list only when it
    // names something.
    if (config->ApplyJson(text, "IPhonePlayer") && config->platforms != nullptr && config->platforms->Length() > 0)
        Require(config->enabled == config->ListsPlatform("IPhonePlayer"));

    QA::AnalyticsStore* store = QA::AnalyticsStore::New();
    store->LoadText(text);
    const std::string saved = store->SaveText();
    // Holds for empty input too.
    Require(!saved.empty());
    QA::AnalyticsStore* again = QA::AnalyticsStore::New();
    again->LoadText(saved);
    Require(again->Size() == store->Size() && again->SaveText() == saved);
    return 0;
}
