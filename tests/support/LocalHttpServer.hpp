#pragma once
// A scripted HTTP server on 127.0.0.1 for tests (port chosen at run time). It records every
// request (method, raw target, headers, body) and answers from a queue of scripted replies, or
// from a default reply, or from a handler.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
}

namespace testsupport {

struct RecordedRequest {
    std::string method;
    std::string target;  // the raw request target, as sent: path and query, nothing decoded
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Case-insensitive; "" when absent.
    std::string header(const std::string& name) const;
    bool hasHeader(const std::string& name) const;
};

struct ScriptedReply {
    int status { 200 };
    std::string body;
    std::string contentType { "application/json" };
    std::vector<std::pair<std::string, std::string>> headers;
    double delaySeconds { 0 };      // before anything is sent
    bool dropConnection { false };  // sends the head with a longer length, then closes
    // Throttled bodies: chunks of this many bytes with a pause before each (0: all at once).
    size_t chunkBytes { 0 };
    double chunkDelaySeconds { 0 };
    bool unknownLength { false };  // chunked transfer encoding, no Content-Length
};

class LocalHttpServer {
public:
    LocalHttpServer();
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    int port() const { return m_port; }
    // "http://127.0.0.1:<port>" (no trailing slash).
    std::string baseURL() const;

    void enqueue(ScriptedReply reply);
    void setDefaultReply(ScriptedReply reply);
    // Overrides the queue and the default reply.
    void setHandler(std::function<ScriptedReply(const RecordedRequest&)> handler);

    std::vector<RecordedRequest> requests() const;
    size_t requestCount() const;
    bool waitForRequests(size_t count, double timeoutSeconds) const;
    void clearRequests();
    // Ends every delay at once (the destructor does too).
    void stopDelays();

private:
    ScriptedReply nextReply(const RecordedRequest& request);
    bool sleepInterruptibly(double seconds);

    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port { 0 };
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_cv;
    std::vector<RecordedRequest> m_requests;
    std::deque<ScriptedReply> m_queue;
    ScriptedReply m_default;
    std::function<ScriptedReply(const RecordedRequest&)> m_handler;
    bool m_stopping { false };
};

}  // namespace testsupport
