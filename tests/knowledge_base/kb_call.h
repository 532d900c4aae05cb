#pragma once
// Runs one backend call of the knowledge base and waits for its answer (an
// empty answer when none came within 10 s).
#include "qv_commons/api_manager.h"

#include <QObject>
#include <QTest>
#include <functional>
#include <optional>

inline ApiCallResponse waitForCall(const std::function<void(QObject *, ApiCallCallback)> &start)
{
    QObject context;
    std::optional<ApiCallResponse> answer;
    start(&context, [&](const ApiCallResponse &r) { answer = r; });
    if (!QTest::qWaitFor([&] { return answer.has_value(); }, 10000))
        return {};
    return *answer;
}
