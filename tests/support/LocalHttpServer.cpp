/*
 * Runs a real HTTP server on a loopback port and answers from a script, including slow, chunked
 * and broken-off replies. Each request goes through one handler that picks the reply, records the
 * request, wakes waiting tests and only then delays or sends. One mutex guards the script, the
 * record and the stop flag, and one condition variable serves both the tests that wait for
 * requests and the handlers that sleep. Shutdown has to end those sleeps before it joins the
 * listening thread.
 */
#include "support/LocalHttpServer.hpp"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace testsupport {
namespace {

std::string lower(std::string s) {
    // The unsigned parameter matters: std::tolower is undefined for negative values other than
    // EOF.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

}  // namespace

// Compares names without regard to case and gives the first match. An absent header and an empty
// one look the same here; hasHeader tells them apart.
std::string RecordedRequest::header(const std::string& name) const {
    auto wanted = lower(name);
    for (auto& [k, v] : headers)
        if (lower(k) == wanted)
            return v;
    return {};
}

bool RecordedRequest::hasHeader(const std::string& name) const {
    auto wanted = lower(name);
    return std::any_of(headers.begin(), headers.end(), [&](auto& h) { return lower(h.first) == wanted; });
}

LocalHttpServer::LocalHttpServer() : m_server(std::make_unique<httplib::Server>()) {
    // Each connection serves a single request and is then closed.
    m_server->set_keep_alive_max_count(1);
    // Plain handlers (not the pre-routing hook) so that httplib has read the body first.
    auto handle = [this](const httplib::Request& req, httplib::Response& res) {
        RecordedRequest recorded;
        recorded.method = req.method;
        recorded.target = req.target;
        for (auto& [k, v] : req.headers)
            recorded.headers.emplace_back(k, v);
        recorded.body = req.body;
        // Called before the lock below because nextReply takes the same mutex, which is not
        // recursive. A handler that reads the record therefore does not find the current request
        // in it yet.
        ScriptedReply reply = nextReply(recorded);
        {
            std::lock_guard lock(m_mutex);
            m_requests.push_back(recorded);
        }
        // Waiters are woken before the delay, so a test can act, for example cancel, while the
        // reply is still pending.
        m_cv.notify_all();
        if (reply.delaySeconds > 0 && !sleepInterruptibly(reply.delaySeconds)) {
            res.status = 503;
            return;
        }
        res.status = reply.status;
        for (auto& [k, v] : reply.headers)
            res.set_header(k, v);
        if (reply.dropConnection) {
            // Promises 100 bytes more than will be sent: a 3-byte body is announced as 103 bytes,
            // so the client sees a transfer that broke off.
            size_t length = reply.body.size() + 100;
            std::string body = reply.body;
            res.set_content_provider(length, reply.contentType, [body](size_t offset, size_t, httplib::DataSink& sink) {
                if (offset == 0 && !body.empty())
                    sink.write(body.data(), body.size());
                return false;  // closes the connection before the promised length
            });
        } else if (reply.chunkBytes > 0 || reply.unknownLength) {
            std::string body = reply.body;
            // Without a chunk size the whole body goes out as one chunk.
            size_t chunk = reply.chunkBytes > 0 ? reply.chunkBytes : std::max<size_t>(1, body.size());
            double pause = reply.chunkDelaySeconds;
            // Writes the chunk at offset; the bytes written, or 0 once the server stops.
            auto writeChunk = [this, body, chunk, pause](size_t offset, httplib::DataSink& sink) -> size_t {
                // The pause comes before each chunk, the first included.
                if (pause > 0 && !sleepInterruptibly(pause))
                    return 0;
                // The last chunk is cut to what is left: 10 bytes in chunks of 4 go out as 4, 4
                // and 2.
                size_t n = std::min(chunk, body.size() - offset);
                return sink.write(body.data() + offset, n) ? n : 0;
            };
            if (reply.unknownLength) {
                // The count sits behind a shared pointer because the callback may be copied and
                // cannot change its own captures; all copies then share one position.
                auto sent = std::make_shared<size_t>(0);
                res.set_chunked_content_provider(reply.contentType, [writeChunk, sent, body](size_t, httplib::DataSink& sink) {
                    if (*sent >= body.size()) {
                        // Marks the end of the chunked body, which has no announced length by
                        // which the client could tell. An empty body gets here on the first call.
                        sink.done();
                        return true;
                    }
                    size_t n = writeChunk(*sent, sink);
                    *sent += n;
                    return n > 0;
                });
            } else {
                res.set_content_provider(body.size(), reply.contentType,
                                         [writeChunk](size_t offset, size_t, httplib::DataSink& sink) {
                                             return writeChunk(offset, sink) > 0;
                                         });
            }
        } else if (!reply.body.empty() || reply.status != 204) {
            // A 204 with an empty body skips this and goes out without content.
            res.set_content(reply.body, reply.contentType);
        }
    };
    const std::string any = ".*";
    m_server->Get(any, handle);
    m_server->Post(any, handle);
    m_server->Put(any, handle);
    m_server->Patch(any, handle);
    m_server->Delete(any, handle);
    m_server->Options(any, handle);
    // The system picks a free port. Binding before the thread starts means the port is known, and
    // baseURL valid, when the constructor returns.
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        throw std::runtime_error("LocalHttpServer: cannot bind 127.0.0.1");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // Waits up to 400 times 5 ms, about 2 seconds, for the thread to begin listening.
    for (int i = 0; i < 400 && !m_server->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

LocalHttpServer::~LocalHttpServer() {
    // Must come first: a handler still in its delay would otherwise hold up the join until the
    // delay ran out.
    stopDelays();
    m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
}

std::string LocalHttpServer::baseURL() const { return "http://127.0.0.1:" + std::to_string(m_port); }

void LocalHttpServer::enqueue(ScriptedReply reply) {
    std::lock_guard lock(m_mutex);
    m_queue.push_back(std::move(reply));
}

void LocalHttpServer::setDefaultReply(ScriptedReply reply) {
    std::lock_guard lock(m_mutex);
    m_default = std::move(reply);
}

void LocalHttpServer::setHandler(std::function<ScriptedReply(const RecordedRequest&)> handler) {
    std::lock_guard lock(m_mutex);
    m_handler = std::move(handler);
}

// A handler, once set, replaces both the queue and the default. Otherwise queued replies are used
// up in order, one per request, and the default answers when none are left.
ScriptedReply LocalHttpServer::nextReply(const RecordedRequest& request) {
    std::function<ScriptedReply(const RecordedRequest&)> handler;
    {
        std::lock_guard lock(m_mutex);
        if (!m_handler) {
            if (m_queue.empty())
                return m_default;
            ScriptedReply reply = std::move(m_queue.front());
            m_queue.pop_front();
            return reply;
        }
        // Copied under the lock but called after it is released, so the handler may take locks of
        // its own or call back into this server.
        handler = m_handler;
    }
    return handler(request);
}

std::vector<RecordedRequest> LocalHttpServer::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

size_t LocalHttpServer::requestCount() const {
    std::lock_guard lock(m_mutex);
    return m_requests.size();
}

bool LocalHttpServer::waitForRequests(size_t count, double timeoutSeconds) const {
    std::unique_lock lock(m_mutex);
    // Counts requests since the start or the last clear, so it returns at once if enough have
    // already come. False means the time ran out.
    return m_cv.wait_for(lock, std::chrono::duration<double>(timeoutSeconds), [&] { return m_requests.size() >= count; });
}

void LocalHttpServer::clearRequests() {
    std::lock_guard lock(m_mutex);
    m_requests.clear();
}

void LocalHttpServer::stopDelays() {
    {
        std::lock_guard lock(m_mutex);
        // Nothing here sets the flag back, so later delays also end at once: a delayed reply
        // becomes a 503 and a paused chunk is not sent.
        m_stopping = true;
    }
    m_cv.notify_all();
}

bool LocalHttpServer::sleepInterruptibly(double seconds) {
    std::unique_lock lock(m_mutex);
    // True means the full time passed, false that the server is stopping. New requests signal the
    // same condition variable, and the predicate sends the sleeper back to waiting after those.
    // The mutex is free during the wait, so other requests go on.
    return !m_cv.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return m_stopping; });
}

}  // namespace testsupport
