/*
 * Builds a root folder for a separate Firebird server, runs the server on it as a child process
 * and ends it again. The constructor picks one of two preparations by whether a tree was given;
 * both fill the folder, choose a port and write it into the configuration before start() forks.
 * pid_ is the state that start(), kill() and the destructor share: positive while a child is held,
 * -1 otherwise. After kill() the folder and the port stay as they were, so start() can bring the
 * same server up again.
 */
#include "bench/PrivateServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vornel::bench {
namespace fs = std::filesystem;
namespace {

// Where Debian's Firebird 3 packages put the server's program and its files.
const fs::path kServerProgram = "/usr/sbin/firebird";
const fs::path kServerFiles = "/usr/lib/x86_64-linux-gnu/firebird/3.0";
const fs::path kConfiguration = "/etc/firebird/3.0";
const fs::path kSecurityDatabase = "/var/lib/firebird/3.0/system/security3.fdb";
constexpr const char* kServerUser = "firebird";

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A loopback port nothing listens on now.
int freePort() {
    // Binding to port 0 makes the kernel pick an unused port, and getsockname() reads the picked
    // number back into address. The socket is closed before the return so that the server can bind
    // the port itself.
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) throw std::runtime_error("no socket for finding a free port");
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    bool found = ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                 ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    ::close(s);
    if (!found) throw std::runtime_error("no free loopback port");
    return ntohs(address.sin_port);
}

// Only the success of the connection matters, so it is closed at once. A socket that cannot be
// created counts as not listening, and start() simply tries again.
bool listening(int port) {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return false;
    sockaddr_in address = loopback(port);
    bool up = ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(s);
    return up;
}

// The record lives in getpwnam()'s static storage, which a later lookup may overwrite, so its ids
// have to be used before another user is looked up.
const passwd& serverUser() {
    const passwd* user = ::getpwnam(kServerUser);
    if (!user) throw std::runtime_error(std::string("no user ") + kServerUser + " to run a server as");
    return *user;
}

void giveToServer(const fs::path& path) {
    const passwd& user = serverUser();
    if (::chown(path.c_str(), user.pw_uid, user.pw_gid) != 0)
        throw std::runtime_error("cannot give " + path.string() + " to the server's user (root needed)");
}

// Settings of a tree's firebird.conf that name its port, address, shared-memory names and
// security database: ours replace them, so that the copy never meets the tree's own server.
bool ownSetting(const std::string& line) {
    const auto start = line.find_first_not_of(" \t");
    // Blank lines and comments are never ours, so prepareFromTree() copies them unchanged.
    if (start == std::string::npos || line[start] == '#') return false;
    // In "  RemoteServicePort = 3050" start is 2 and the next blank is at 19, so the key is 17
    // characters long. Without a blank or "=" after the key the length is huge and substr() stops
    // at the end of the line.
    std::string key = line.substr(start, line.find_first_of(" \t=", start) - start);
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    return key == "remoteserviceport" || key == "remoteservicename" || key == "remotebindaddress" ||
           key == "ipcname" || key == "securitydatabase";
}

// The tree's security database (security5.fdb in a Firebird 5 tree).
fs::path securityDatabaseOf(const fs::path& tree) {
    for (const auto& entry : fs::directory_iterator(tree)) {
        const std::string name = entry.path().filename().string();
        // rfind() with position 0 tests only the beginning of the name. The first match in
        // directory order is taken.
        if (name.rfind("security", 0) == 0 && entry.path().extension() == ".fdb") return entry.path();
    }
    throw std::runtime_error("no securityN.fdb in " + tree.string());
}

} // namespace

PrivateServer::PrivateServer(fs::path folder, fs::path firebirdRoot)
    : folder_(std::move(folder)), tree_(std::move(firebirdRoot)) {
    if (tree_.empty()) {
        // The root user is needed to hand files to the server's user and to switch the child to
        // that user.
        if (::geteuid() != 0) throw std::runtime_error("a server of our own needs root");
        program_ = kServerProgram;
        prepareRoot();
    } else {
        // The path has to be absolute: the child changes to "/" before it executes the program,
        // and the links would otherwise be resolved from the folder that holds them.
        tree_ = fs::absolute(tree_);
        program_ = tree_ / "bin" / "firebird";
        if (!fs::exists(program_)) throw std::runtime_error("no server program " + program_.string());
        prepareFromTree();
    }
    start();
}

PrivateServer::~PrivateServer() {
    if (pid_ > 0) {
        // Asked to stop first, so that it closes its databases as it would in a store.
        ::kill(pid_, SIGTERM);
        // waitpid() returns 0 while the child still runs, so the wait lasts at most about 5 s (100
        // times 50 ms) and ends early once the child has exited.
        for (int i = 0; i < 100 && ::waitpid(pid_, nullptr, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        kill();
    }
    // The error_code form reports a failed removal without throwing, which a destructor must not
    // do.
    std::error_code ec;
    fs::remove_all(folder_, ec);
}

void PrivateServer::prepareRoot() {
    // The folder may exist, but not with an earlier root in it: create_symlink() and copy_file()
    // throw when their target is already there.
    fs::create_directories(folder_);
    for (const char* sub : {"lock", "tmp"}) fs::create_directories(folder_ / sub);
    for (const char* shared : {"plugins", "intl", "UDF", "firebird.msg"})
        fs::create_symlink(kServerFiles / shared, folder_ / shared);
    for (const char* copied : {"plugins.conf", "fbintl.conf"})
        fs::copy_file(kConfiguration / copied, folder_ / copied);
    fs::copy_file(kSecurityDatabase, folder_ / "security3.fdb");
    port_ = freePort();
    std::ofstream(folder_ / "firebird.conf")
        << "RemoteServicePort = " << port_ << "\nRemoteBindAddress = 127.0.0.1\n"
        << "SecurityDatabase = " << (folder_ / "security3.fdb").string() << "\nUdfAccess = None\n";
    std::ofstream(folder_ / "databases.conf")
        << "security.db = " << (folder_ / "security3.fdb").string() << "\n";
    // The empty name stands for the folder itself. Ownership is not passed down, so each entry the
    // server writes to is named, while the configuration files stay with root.
    for (const char* own : {"", "lock", "tmp", "security3.fdb"}) giveToServer(folder_ / own);
}

// Everything of the tree is shared through links but what the server writes or what names
// its port: the configuration, the security database, its log and its lock and temporary
// folders. It runs as the calling user, as the tree was unpacked.
void PrivateServer::prepareFromTree() {
    fs::create_directories(folder_);
    for (const char* sub : {"lock", "tmp"}) fs::create_directories(folder_ / sub);
    const fs::path security = securityDatabaseOf(tree_);
    const fs::path ownSecurity = folder_ / security.filename();
    for (const auto& entry : fs::directory_iterator(tree_)) {
        const std::string name = entry.path().filename().string();
        // These entries get a version of their own in the folder or are written by the server. A
        // link named "lock" would also clash with the folder created above, and one named
        // "server.log" would send the child's output into the tree.
        if (name == "firebird.conf" || name == "databases.conf" || name == "firebird.log" || name == "lock" ||
            name == "tmp" || name == "server.log" || entry.path() == security)
            continue;
        fs::create_symlink(entry.path(), folder_ / name);
    }
    fs::copy_file(security, ownSecurity);
    port_ = freePort();
    std::ifstream in(tree_ / "firebird.conf");
    if (!in) throw std::runtime_error("no firebird.conf in " + tree_.string());
    std::ofstream conf(folder_ / "firebird.conf");
    // Settings we replace are left out and the others are kept as they stand, followed by ours.
    // RemoteServiceName gets no replacement, because the port is given by number.
    for (std::string line; std::getline(in, line);)
        if (!ownSetting(line)) conf << line << "\n";
    // The port is part of IpcName, so servers on different ports also differ there: port 40123
    // gives VORNEL_BENCH_40123.
    conf << "RemoteServicePort = " << port_ << "\nRemoteBindAddress = 127.0.0.1\n"
         << "IpcName = VORNEL_BENCH_" << port_ << "\nSecurityDatabase = " << ownSecurity.string() << "\n";
    std::ofstream(folder_ / "databases.conf") << "security.db = " << ownSecurity.string() << "\n";
}

void PrivateServer::start() {
    if (pid_ > 0) return;
    // Looked up before the fork, so that a missing user raises an exception in the parent. Null
    // means a tree's server, for which the child keeps the caller's identity.
    const passwd* user = tree_.empty() ? &serverUser() : nullptr;
    const std::string root = folder_.string();
    const std::string log = (folder_ / "server.log").string();
    pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // Opened before the change of user, and for appending, so that a server started again
        // after kill() adds to the same log.
        int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (out >= 0) {
            ::dup2(out, 1);
            ::dup2(out, 2);
            ::close(out);
        }
        if (::chdir("/") != 0) ::_exit(126);
        // The order matters: once setuid() has given up root, the groups can no longer be changed.
        // If a step fails the child exits with 126 instead of running the server under the wrong
        // identity.
        if (user && (::setgroups(0, nullptr) != 0 || ::setgid(user->pw_gid) != 0 || ::setuid(user->pw_uid) != 0))
            ::_exit(126);
        ::setenv("FIREBIRD", root.c_str(), 1);
        ::setenv("FIREBIRD_LOCK", (root + "/lock").c_str(), 1);
        ::setenv("FIREBIRD_TMP", (root + "/tmp").c_str(), 1);
        ::execl(program_.c_str(), program_.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    pid_ = pid;
    // Tries for about 10 s (200 times 50 ms), and gives up sooner when the child has already
    // exited.
    for (int i = 0; i < 200; ++i) {
        if (listening(port_)) return;
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // A constructor that throws gets no destructor call, so the child has to be ended here. The
    // folder stays, and with it the log named in the error.
    kill();
    throw std::runtime_error("the server of our own did not start (see " + log + ")");
}

void PrivateServer::kill() {
    // This guard is essential: with pid_ at -1 the system call would signal every process the
    // caller may signal.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    // Waits until the child is reaped, repeating when a signal interrupts the wait, so that the
    // process is gone before start() can be called again.
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
}

std::string PrivateServer::host() const { return "127.0.0.1/" + std::to_string(port_); }

} // namespace vornel::bench
