#pragma once

#include <QString>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace zavrek::server {

// Request lines in the combined log format, written by a thread of their own so
// that a slow disk never holds an answer back: add() only queues the line. A
// write that fails is reported once (and again only after writing worked);
// lines beyond a bounded queue are dropped and counted.
class AccessLog
{
public:
    // `target`: a file to append to, or "-" for standard output.
    AccessLog(const QString& target, std::function<void(const QString&)> log);
    ~AccessLog(); // writes what is queued
    AccessLog(const AccessLog&) = delete;
    AccessLog& operator=(const AccessLog&) = delete;

    bool isOpen() const { return m_file != nullptr; }
    void add(std::string line);

    // One line: host - - [time] "request line" status bytes "referer" "user agent".
    static std::string combinedLine(const std::string& remote, const std::string& method,
                                    const std::string& target, const std::string& version,
                                    int status, unsigned long long bytes,
                                    const std::string& referer, const std::string& userAgent);

private:
    void run();

    QString m_target;
    std::function<void(const QString&)> m_log;
    std::FILE* m_file = nullptr;
    bool m_ownFile = false;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::string> m_queue;
    bool m_stop = false;
    unsigned long long m_dropped = 0;
    std::thread m_thread;
};

} // namespace zavrek::server
