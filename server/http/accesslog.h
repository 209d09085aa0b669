#pragma once

#include "http/request.h"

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
    // What a request refused before its head was read does not have is "-".
    static std::string combinedLine(const http::Request& request, int status,
                                    unsigned long long bytes);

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
