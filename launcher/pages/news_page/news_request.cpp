/*
 * Asks the server for news in the given language as soon as it is built, keeps the answer and
 * emits completed().
 */
#include "launcher/pages/news_page/news_request.h"

#include "launcher/backend/api_requests/api_calls.h"

NewsRequest::NewsRequest(const QString &language)
{
    ServiceRestAPIGroup::getNewsCall.call(language, this, [this](const ApiCallResponse &response) {
        m_response = response;
        emit completed();
    });
}
