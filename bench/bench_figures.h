#pragma once
// Side-by-side figures for `make bench`: an anchor (a plain program doing the
// same work) and the launcher, each run once to warm up, then A B A B over
// three rounds. The ratio is anchor time / launcher time, so 100% means as fast
// as the anchor. A run that returns a negative time gave a wrong result; the
// figure is then marked WRONG and the benchmark exits non-zero; so does a
// figure that could not be timed at all (MISSING).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace bench {

inline std::string loadAverage()
{
    char text[128] = {};
    if (FILE *f = std::fopen("/proc/loadavg", "r")) {
        if (!std::fgets(text, sizeof text, f))
            text[0] = 0;
        std::fclose(f);
    }
    std::string s(text);
    // The three averages only.
    size_t cut = 0;
    for (int spaces = 0; cut < s.size() && spaces < 3; ++cut)
        spaces += s[cut] == ' ';
    return s.substr(0, cut ? cut - 1 : 0);
}

// A field of /proc/<process>/status in KiB ("VmHWM:", "VmRSS:"); process is
// a pid or "self". -1 when it cannot be read.
inline long long procStatusKiB(const std::string &process, const std::string &field)
{
    FILE *f = std::fopen(("/proc/" + process + "/status").c_str(), "r");
    if (!f)
        return -1;
    long long kib = -1;
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
        if (std::string(line).rfind(field, 0) == 0) {
            kib = std::atoll(line + field.size());
            break;
        }
    }
    std::fclose(f);
    return kib;
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The q-quantile (0..1) of v, interpolated between its two nearest values.
inline double quantile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const double at = q * double(v.size() - 1);
    const size_t below = size_t(at);
    const size_t above = std::min(below + 1, v.size() - 1);
    return v[below] + (at - double(below)) * (v[above] - v[below]);
}

// A range that holds the true median with at least 95 % confidence, whatever
// the spread's shape (a loaded machine's is not normal): the k-th smallest
// and k-th largest value, k the largest with P(Binomial(n, 1/2) < k) <= 2.5 %.
// Invalid below 6 values, where no such k exists.
struct Interval
{
    double low = 0;
    double high = 0;
    bool valid = false;
    double width() const { return high - low; }
};

inline Interval medianInterval95(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    double p = std::pow(0.5, double(n));  // P(B = 0)
    double below = 0;
    size_t k = 0;
    for (size_t i = 0; i < n; ++i) {
        below += p;
        if (2 * below > 0.05)
            break;
        k = i + 1;
        p = p * double(n - i) / double(i + 1);
    }
    if (k == 0)
        return {};
    return {v[k - 1], v[n - k], true};
}

// Pair `pair` of an A/B comparison, run in alternating order (A first in
// even pairs, B first in odd ones) so that a drift of the machine does not
// always fall on the same side; the results come back as {A's, B's}.
template<typename Result, typename A, typename B>
std::pair<Result, Result> alternatingPair(int pair, A &&a, B &&b)
{
    if (pair % 2 == 0) {
        Result ra = a();
        return {ra, b()};
    }
    Result rb = b();
    return {a(), rb};
}

class Figures
{
public:
    static constexpr int kRounds = 3;

    static void printHeader()
    {
        std::printf("\nload average at start: %s\n\n", loadAverage().c_str());
        std::printf("| %-40s | %-40s | %9s | %9s | %7s | %7s | %-22s | %-17s |\n", "figure", "anchor",
                    "anchor", "launcher", "min", "median", "goal", "load (1/5/15)");
        std::printf("|%s|%s|%s|%s|%s|%s|%s|%s|\n", std::string(42, '-').c_str(), std::string(42, '-').c_str(),
                    std::string(11, '-').c_str(), std::string(11, '-').c_str(), std::string(9, '-').c_str(),
                    std::string(9, '-').c_str(), std::string(24, '-').c_str(), std::string(19, '-').c_str());
        std::fflush(stdout);
    }

    struct Medians
    {
        double anchor = -1;
        double launcher = -1;
    };

    // Times both sides and prints one row: median times of each side, min and
    // median of the per-round ratio. Returns the medians (-1 when wrong).
    Medians add(const std::string &figure, const std::string &anchorName, const std::string &goal,
                const std::function<double()> &anchor, const std::function<double()> &launcher)
    {
        bool wrong = anchor() < 0;
        wrong = launcher() < 0 || wrong;  // warm-up
        std::vector<double> a, l, ratios;
        for (int round = 0; round < kRounds && !wrong; ++round) {
            const double ta = anchor();
            const double tl = launcher();
            wrong = ta < 0 || tl < 0;
            a.push_back(ta);
            l.push_back(tl);
            ratios.push_back(tl > 0 ? ta / tl : 0);
        }
        if (wrong) {
            m_failed = true;
            std::printf("| %-40s | %-40s | %9s | %9s | %7s | %7s | %-22s | %-17s |\n", figure.c_str(),
                        anchorName.c_str(), "-", "-", "WRONG", "WRONG", goal.c_str(), loadAverage().c_str());
            std::fflush(stdout);
            return {};
        } else {
            std::printf("| %-40s | %-40s | %7.3f s | %7.3f s | %6.0f%% | %6.0f%% | %-22s | %-17s |\n",
                        figure.c_str(), anchorName.c_str(), median(a), median(l),
                        100 * *std::min_element(ratios.begin(), ratios.end()), 100 * median(ratios),
                        goal.c_str(), loadAverage().c_str());
        }
        std::fflush(stdout);
        return {median(a), median(l)};
    }

    // A figure whose preparation failed, so it was never timed: a missing row
    // fails the run like a wrong one.
    void missing(const std::string &figure, const std::string &anchorName, const std::string &goal,
                 const std::string &why)
    {
        m_failed = true;
        std::fprintf(stderr, "%s: not timed: %s\n", figure.c_str(), why.c_str());
        std::printf("| %-40s | %-40s | %9s | %9s | %7s | %7s | %-22s | %-17s |\n", figure.c_str(),
                    anchorName.c_str(), "-", "-", "MISSING", "MISSING", goal.c_str(), loadAverage().c_str());
        std::fflush(stdout);
    }

    // A figure without an anchor (a size, a count): printed as it is.
    static void note(const std::string &figure, const std::string &value)
    {
        std::printf("| %-40s | %-40s | %9s | %9s | %7s | %7s | %-22s | %-17s |\n", figure.c_str(),
                    value.c_str(), "", "", "", "", "", loadAverage().c_str());
        std::fflush(stdout);
    }

    bool failed() const { return m_failed; }

private:
    bool m_failed = false;
};

} // namespace bench
