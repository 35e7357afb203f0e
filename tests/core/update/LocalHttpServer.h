/*
 * Gives tests a loopback HTTP endpoint with one fixed reply. The constructor binds the port and
 * starts a thread on serve(), which passes connections one at a time to handle(); that reads the
 * request header, records it and replies as the Behaviour says. Waits are short so that
 * shouldStop() is checked often and the destructor can join soon. The reply and end time are
 * const, the flag and counter atomic, and the last request line is guarded by the mutex.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#if JUCE_LINUX || JUCE_BSD
 #include <sys/socket.h>
#endif

namespace velqo::test
{
/** A tiny HTTP server on 127.0.0.1 and a free port, answering every request
    the same way. It serves from a thread of its own and stops by itself after
    `lifetimeMilliseconds`, or when destroyed. */
class LocalHttpServer final
{
public:
    enum class Behaviour
    {
        answer,  ///< status line, headers, body, then close
        silent,  ///< accept the request and never answer
        endless  ///< status line, headers, body, then filler until the client goes
    };

    struct Response
    {
        int statusCode = 200;
        juce::String reason = "OK";
        // Sent as given, with nothing added: a test that wants Content-Length must list it,
        // otherwise the closing connection marks the end of the body.
        std::vector<std::pair<juce::String, juce::String>> headers;
        std::string body;
        Behaviour behaviour = Behaviour::answer;
    };

    explicit LocalHttpServer (Response responseToGive, int lifetimeMilliseconds = 15000)
        : response (std::move (responseToGive)),
          endTime (juce::Time::getMillisecondCounterHiRes() + lifetimeMilliseconds)
    {
        // Port 0 lets the system choose a free one. On failure no thread starts and the port stays
        // 0, so check isListening() before using the address.
        if (! listener.createListener (0, "127.0.0.1"))
            return;

        port = listener.getBoundPort();
        thread = std::thread ([this] { serve(); });
    }

    ~LocalHttpServer()
    {
        // The order matters: the thread uses the listener until it has been joined, so the
        // listener is closed last.
        stop = true;

        if (thread.joinable())
            thread.join();

        listener.close();
    }

    bool isListening() const noexcept { return port > 0; }
    juce::String getAddress() const { return "http://127.0.0.1:" + juce::String (port) + "/"; }
    int getNumRequests() const noexcept { return numRequests.load(); }

    juce::String getLastRequestLine() const
    {
        const std::scoped_lock lock (mutex);
        return lastRequestLine;
    }

private:
    bool shouldStop() const noexcept
    {
        return stop.load() || juce::Time::getMillisecondCounterHiRes() > endTime;
    }

    void serve()
    {
        while (! shouldStop())
        {
            if (listener.waitUntilReady (true, 20) != 1)
                continue;

            // The connection is owned here and closes once handle() returns, which is how a reply
            // ends.
            if (std::unique_ptr<juce::StreamingSocket> connection { listener.waitForNextConnection() })
                handle (*connection);
        }
    }

    void handle (juce::StreamingSocket& connection)
    {
        std::string request;

        // The whole text is searched each time, so a blank line split across two reads is still
        // found. A request body is not waited for.
        while (request.find ("\r\n\r\n") == std::string::npos && request.size() < 16384 && ! shouldStop())
        {
            if (connection.waitUntilReady (true, 20) != 1)
                continue;

            char buffer[1024];
            const auto read = connection.read (buffer, sizeof (buffer), false);
            if (read <= 0)
                return;

            request.append (buffer, static_cast<size_t> (read));
        }

        {
            const std::scoped_lock lock (mutex);
            lastRequestLine = juce::String (request.substr (0, request.find ("\r\n")));
        }
        // Raised after the line is stored, so a test that sees the new count can already read that
        // line.
        ++numRequests;

        if (response.behaviour == Behaviour::silent)
        {
            // Holds the connection open, and the single thread with it, so no other client is
            // served meanwhile.
            while (! shouldStop())
                juce::Thread::sleep (10);

            return;
        }

        std::string head = "HTTP/1.1 " + std::to_string (response.statusCode) + " " + response.reason.toStdString() + "\r\n";

        for (const auto& [name, value] : response.headers)
            head += name.toStdString() + ": " + value.toStdString() + "\r\n";

        head += "\r\n";

        if (! send (connection, head + response.body) || response.behaviour != Behaviour::endless)
            return;

        const std::string filler (4096, 'x');
        while (! shouldStop())
            if (! send (connection, filler))
                return;
    }

    /** Writes everything; false once the client has gone. Never raises SIGPIPE. */
    static bool send (juce::StreamingSocket& connection, const std::string& bytes)
    {
        size_t done = 0;

        while (done < bytes.size())
        {
            // A client that accepts no data for 100 ms is treated as gone.
            if (connection.waitUntilReady (false, 100) != 1)
                return false;

           #if JUCE_LINUX || JUCE_BSD
            const auto written = ::send (connection.getRawSocketHandle(), bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
           #else
            const auto written = connection.write (bytes.data() + done, static_cast<int> (bytes.size() - done));
           #endif

            if (written <= 0)
                return false;

            // A write may take only part of the data, so the next one continues from here.
            done += static_cast<size_t> (written);
        }

        return true;
    }

    const Response response;
    const double endTime;
    juce::StreamingSocket listener;
    int port = 0;
    std::atomic<bool> stop { false };
    std::atomic<int> numRequests { 0 };
    mutable std::mutex mutex;
    juce::String lastRequestLine;
    std::thread thread;
};
} // namespace velqo::test
