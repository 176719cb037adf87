/*
 * Forks a child that execs Xvfb with -displayfd 3, and the parent blocks in the constructor until
 * the server writes its display number down a pipe. Kill and the destructor share pid_: once
 * reaped it becomes -1, so a later Kill, including the destructor's, returns false.
 */
#include "private_x_server.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The display number the server writes once it listens, or empty after 20 s.
std::string ReadDisplayNumber(int fd) {
    std::string number;
    pollfd wait{fd, POLLIN, 0};
    char c = 0;
    while (poll(&wait, 1, 20000) > 0 && read(fd, &c, 1) == 1 && c != '\n') number += c;
    return c == '\n' ? number : std::string();
}

}  // namespace

PrivateXServer::PrivateXServer() {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        close(pipeEnds[0]);
        // Xvfb is told to write its display number to descriptor 3, so the pipe's write end is
        // placed there.
        dup2(pipeEnds[1], 3);
        execlp("Xvfb", "Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-noreset", "-screen", "0", "1024x768x24",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    // Closing the parent's write end lets the read see end of file once the child exits, as after
    // a failed exec with status 127.
    close(pipeEnds[1]);
    if (pid_ > 0) {
        const std::string number = ReadDisplayNumber(pipeEnds[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    close(pipeEnds[0]);
}

PrivateXServer::~PrivateXServer() { Kill(); }

bool PrivateXServer::Kill() {
    if (pid_ <= 0) return false;
    kill(pid_, SIGKILL);
    const bool gone = waitpid(pid_, nullptr, 0) == pid_;
    pid_ = -1;
    return gone;
}
