#pragma once

#include <QTimer>

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

// A scripted user for a child process that runs the real event loop: its steps run one after
// another from that loop, each once its condition holds.
class Scenario final
{
public:
    // Runs action as the next step.
    void then(std::function<void()> action) { m_steps.push_back({{}, std::move(action)}); }
    // Waits until ready() holds before the steps after it.
    void when(std::function<bool()> ready) { m_steps.push_back({std::move(ready), {}}); }

    void start()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start(10);
    }

private:
    struct Step
    {
        std::function<bool()> ready;
        std::function<void()> action;
    };

    // One action per turn of the loop, so what it posted is handled before the next.
    void poll()
    {
        if (m_running)
            return;
        while (m_next < m_steps.size()) {
            if (m_steps[m_next].ready && !m_steps[m_next].ready())
                return;
            const std::function<void()> action = m_steps[m_next++].action;
            if (action) {
                m_running = true;
                action();
                m_running = false;
                return;
            }
        }
        m_timer.stop();
    }

    std::vector<Step> m_steps;
    std::size_t m_next = 0;
    bool m_running = false;
    QTimer m_timer;
};
