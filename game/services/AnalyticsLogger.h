#pragma once
// The game's one channel for analytics events: a name and up to four
// key/value texts, sent to the active logger (the last to wake up). The null
// and quiet loggers drop every event; the engine logger sends each as a
// custom event through the engine's analytics client.
#include "scriptapi/engine/EngineClasses.h"

namespace Game
{
struct AnalyticsLogger;
struct AnalyticsLoggerStatics
{
    AnalyticsLogger* Instance;
};

using Text = mrt::String*;

struct AnalyticsLogger : QuarnEngine::MonoBehaviour
{
    static AnalyticsLoggerStatics& Statics();
    static AnalyticsLogger* get_Instance() { return Statics().Instance; }
    void Awake();

    // The five forms through the class's virtual table. A missing logger
    // (none has woken yet) drops the event as the null logger does.
    static void CallLogEvent(AnalyticsLogger* logger, Text name);
    static void CallLogEvent(AnalyticsLogger* logger, Text name, Text k1, Text v1);
    static void CallLogEvent(AnalyticsLogger* logger, Text name, Text k1, Text v1, Text k2, Text v2);
    static void CallLogEvent(AnalyticsLogger* logger, Text name, Text k1, Text v1, Text k2, Text v2, Text k3, Text v3);
    static void CallLogEvent(AnalyticsLogger* logger, Text name, Text k1, Text v1, Text k2, Text v2, Text k3, Text v3,
                             Text k4, Text v4);
};

struct NullAnalyticsLogger : AnalyticsLogger
{
    void LogEvent0(Text) {}
    void LogEvent1(Text, Text, Text) {}
    void LogEvent2(Text, Text, Text, Text, Text) {}
    void LogEvent3(Text, Text, Text, Text, Text, Text, Text) {}
    void LogEvent4(Text, Text, Text, Text, Text, Text, Text, Text, Text) {}
};

struct QuietAnalyticsLogger : AnalyticsLogger
{
    void LogEvent0(Text) {}
    void LogEvent1(Text, Text, Text) {}
    void LogEvent2(Text, Text, Text, Text, Text) {}
    void LogEvent3(Text, Text, Text, Text, Text, Text, Text) {}
    void LogEvent4(Text, Text, Text, Text, Text, Text, Text, Text, Text) {}
};

struct EngineAnalyticsLogger : AnalyticsLogger
{
    void LogEvent0(Text name);
    void LogEvent1(Text name, Text k1, Text v1);
    void LogEvent2(Text name, Text k1, Text v1, Text k2, Text v2);
    void LogEvent3(Text name, Text k1, Text v1, Text k2, Text v2, Text k3, Text v3);
    void LogEvent4(Text name, Text k1, Text v1, Text k2, Text v2, Text k3, Text v3, Text k4, Text v4);
    // Pairs the items (key, value, key, value, ...; a trailing odd item is
    // ignored) into the event's dictionary and sends it.
    void SendEvent(Text name, mrt::ArrayOf<mrt::String*>* items);
};
} // namespace Game
