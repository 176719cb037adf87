#pragma once
// An Xvfb of the test's own, which the test may kill under a running game. The server
// picks a free display itself (-displayfd), so parallel tests never share one.
#include <sys/types.h>

#include <string>

class PrivateXServer {
public:
    PrivateXServer();
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    // ":N"; empty when the server did not start.
    const std::string& display() const { return display_; }
    // SIGKILL, as a crashed or killed server goes; true once it is gone.
    bool Kill();

private:
    pid_t pid_ = -1;
    std::string display_;
};
