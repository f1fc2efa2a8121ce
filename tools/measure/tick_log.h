// Records the moments of a repeating timer's ticks and sums them up against its interval.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

class TickLog {
public:
    explicit TickLog(int ticks) : wanted_(static_cast<size_t>(ticks) + 1) {
        moments_.reserve(wanted_);
    }

    // Notes a tick; true once the wanted number of periods is complete.
    bool tick() {
        if (moments_.empty())
            clock_.start();
        moments_.push_back(clock_.nsecsElapsed());
        return moments_.size() >= wanted_;
    }

    // Mean and longest period, drift over the whole run, and the latest tick against the
    // schedule that the first tick sets.
    void print(const char* name, int intervalMs) const {
        const size_t periods = moments_.size() - 1;
        const double interval = intervalMs * 1e6;
        double worst = 0, late = 0;
        for (size_t i = 1; i < moments_.size(); ++i) {
            const double period = static_cast<double>(moments_[i] - moments_[i - 1]);
            worst = std::max(worst, period);
            late = std::max(late,
                            static_cast<double>(moments_[i]) - interval * static_cast<double>(i));
        }
        const double total = static_cast<double>(moments_.back() - moments_.front());
        std::printf("%s ticks %zu mean_ms %.3f worst_ms %.3f drift_ms %.3f latest_ms %.3f\n", name,
                    periods, total / static_cast<double>(periods) / 1e6, worst / 1e6,
                    (total - interval * static_cast<double>(periods)) / 1e6, late / 1e6);
        std::fflush(stdout);
    }

private:
    size_t wanted_;
    QElapsedTimer clock_;
    std::vector<qint64> moments_;
};
