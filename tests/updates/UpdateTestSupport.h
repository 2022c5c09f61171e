#pragma once

// Helpers shared by the update tests: a throw-away HTTP server on loopback
// and Ed25519 signing.

#include "ZipFixtures.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <sodium.h>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace update_tests
{
using zip_fixtures::makeZip;
using zip_fixtures::ZipItem;

// Serves the files of one folder on 127.0.0.1 for a bounded time. Besides plain
// files: /truncated/NAME announces more bytes than it sends, /slow/NAME trickles
// the file out, /status500/NAME answers with status 500, /unsized/NAME sends no length,
// /trickle/NAME sends 200 bytes a second (and no length), /silent/NAME accepts and does not
// answer, each for 30 s, and /redirect/NAME?to=ADDRESS answers 302 with that address.
inline const char* serverScript = R"PY(
import http.server, os, sys, time, urllib.parse

root, life = sys.argv[1], float(sys.argv[2])
stall = 30

class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        address = urllib.parse.urlsplit(self.path)
        parts = address.path.strip('/').split('/')
        mode = parts[0] if len(parts) > 1 else ''
        if mode == 'silent':
            time.sleep(stall)
            return
        if mode == 'redirect':
            self.send_response(302)
            self.send_header('Location', urllib.parse.parse_qs(address.query)['to'][0])
            self.send_header('Content-Length', '0')
            self.end_headers()
            return
        path = os.path.join(root, os.path.basename(parts[-1]))
        if not os.path.isfile(path):
            self.send_error(404)
            return
        data = open(path, 'rb').read()
        try:
            self.send_response(500 if mode == 'status500' else 200)
            if mode not in ('unsized', 'trickle'):
                self.send_header('Content-Length', str(len(data) + (1000 if mode == 'truncated' else 0)))
            self.end_headers()
            if mode == 'slow':
                for i in range(0, len(data), 16384):
                    self.wfile.write(data[i:i + 16384])
                    self.wfile.flush()
                    time.sleep(0.05)
            elif mode == 'trickle':
                end = time.time() + stall
                while time.time() < end:
                    for i in range(0, len(data), 200):
                        self.wfile.write(data[i:i + 200])
                        self.wfile.flush()
                        time.sleep(1)
            else:
                self.wfile.write(data)
        except OSError:
            pass
        self.close_connection = True

server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
server.daemon_threads = True
server.timeout = 0.2
print(server.server_address[1], flush=True)
end = time.time() + life
while time.time() < end:
    server.handle_request()
)PY";

class LoopbackServer
{
public:
    explicit LoopbackServer (int lifeSeconds = 120)
    {
        root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getNonexistentChildFile ("quillmere-update-server", "", false);
        root.createDirectory();
        auto script = root.getChildFile ("server.py");
        script.replaceWithText (serverScript);

        process.start (juce::StringArray { "python3", script.getFullPathName(),
                                           root.getFullPathName(), juce::String (lifeSeconds) },
                       juce::ChildProcess::wantStdOut);
        port = readPort();
    }

    ~LoopbackServer()
    {
        process.kill();
        process.waitForProcessToFinish (2000);
        root.deleteRecursively();
    }

    bool isRunning() const { return port > 0; }

    juce::String address (const juce::String& path) const
    {
        return "http://127.0.0.1:" + juce::String (port) + "/" + path;
    }

    /** The same file reached through another host name: one that the update rule does not
        count as loopback, though it reaches this server (an IPv4-mapped IPv6 address). */
    juce::String addressThrough (const juce::String& host, const juce::String& path) const
    {
        return "http://" + host + ":" + juce::String (port) + "/" + path;
    }

    /** An address that answers 302 with the given address. */
    juce::String redirectTo (const juce::String& target) const
    {
        return address ("redirect/x?to=" + juce::URL::addEscapeChars (target, true));
    }

    void serve (const juce::String& name, const juce::MemoryBlock& data) const
    {
        root.getChildFile (name).replaceWithData (data.getData(), data.getSize());
    }

    void serve (const juce::String& name, const juce::String& text) const
    {
        root.getChildFile (name).replaceWithText (text);
    }

private:
    int readPort()
    {
        juce::String line;

        // One byte at a time: a larger read would wait for the server to end.
        while (! line.containsChar ('\n'))
        {
            char c = 0;

            if (process.readProcessOutput (&c, 1) != 1)
                break;

            line += c;
        }

        return line.trim().getIntValue();
    }

    juce::File root;
    juce::ChildProcess process;
    int port = 0;
};

// Stands in for a program of the given version (its stamp, as a build of the program
// carries it): records that it ran, in "marker" beside itself.
inline juce::String programOf (const juce::String& version)
{
    return "#!/bin/sh\n# quillmere-version:" + version + "\necho started > \"$(dirname \"$0\")/marker\"\n";
}

// A stand-in for the running program, whose end the restart must wait for.
struct StandInProcess
{
    StandInProcess()
    {
        const char* arguments[] = { "sleep", "30", nullptr };
        ::posix_spawn (&pid, "/bin/sleep", nullptr, nullptr, const_cast<char**> (arguments), environ);
    }

    ~StandInProcess() { end(); }

    void end()
    {
        if (pid > 0)
        {
            ::kill (pid, SIGTERM);
            ::waitpid (pid, nullptr, 0);
            pid = 0;
        }
    }

    pid_t pid = 0;
};

struct SigningKey
{
    SigningKey()
    {
        EXPECT_GE (sodium_init(), 0);
        crypto_sign_keypair (publicKey, secretKey);
    }

    juce::String publicKeyBase64() const
    {
        return juce::Base64::toBase64 (publicKey, sizeof (publicKey));
    }

    juce::String sign (const juce::MemoryBlock& data) const
    {
        unsigned char signature[crypto_sign_BYTES];
        crypto_sign_detached (signature, nullptr, static_cast<const unsigned char*> (data.getData()),
                              data.getSize(), secretKey);
        return juce::Base64::toBase64 (signature, sizeof (signature));
    }

    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
};
}
