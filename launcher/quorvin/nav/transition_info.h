#pragma once
// The page transition of one navigation, carried in the navigation's extra
// map under "__transition_info__".
#include <QMetaType>
#include <QVariantMap>
#include <chrono>
#include <optional>

enum class PageTransitionType { Fade, RightToLeft, LeftToRight, TopToBottom, BottomToTop, Scale, Rotate };

struct TransitionInfo
{
    static constexpr const char *kKey = "__transition_info__";
    static constexpr const char *kLibraryKey = "__transition_info__knowledge_base_oijrvm";

    bool hasTransition = false;
    PageTransitionType transitionType = PageTransitionType::Fade;
    std::chrono::milliseconds duration{300};
    std::optional<Qt::Alignment> alignment;

    // No custom transition: a plain page.
    static TransitionInfo appDefault() { return {}; }
    // What every navigation of the launcher passes: a fade of zero length.
    static TransitionInfo instantFade() { return {true, PageTransitionType::Fade, std::chrono::milliseconds(0), {}}; }

    bool operator==(const TransitionInfo &) const = default;
};
Q_DECLARE_METATYPE(TransitionInfo)

// The extra map of a launcher navigation: {"__transition_info__": instantFade()}.
inline QVariantMap instantFadeExtra()
{
    return {{QString::fromLatin1(TransitionInfo::kKey), QVariant::fromValue(TransitionInfo::instantFade())}};
}
