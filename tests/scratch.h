// Runs the built programs as a user runs them: each test in a scratch
// directory of its own, standard output and standard error captured.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

inline std::string readfile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writefile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

struct outcome {
    int status;
    std::string console; // standard output
    std::string errors;  // standard error
};

class scratch : public testing::Test {
protected:
    fs::path dir;
    long long filelimit = -1; // the children's file-size limit in bytes, as ulimit -f sets it

    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vzconv-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        fs::permissions(dir, fs::perms::owner_all);
        fs::remove_all(dir);
    }

    // Runs a program in the scratch directory (or `cwd`). Standard output
    // goes to a file, or, with `closedpipe`, to a pipe whose reader has gone.
    outcome runin(const char* exe, std::vector<std::string> args, bool closedpipe = false,
                  fs::path cwd = {}) {
        if (cwd.empty())
            cwd = dir;
        fs::path out = dir / "stdout.out", err = dir / "stderr.out";
        int pipefd[2] = {-1, -1};
        if (closedpipe && pipe(pipefd) != 0)
            return {-1, "", "no pipe"};
        pid_t child = fork();
        if (child == 0) {
            int o = closedpipe ? pipefd[1] : open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (closedpipe)
                close(pipefd[0]);
            dup2(o, 1);
            dup2(e, 2);
            if (chdir(cwd.c_str()) != 0)
                _exit(100);
            if (filelimit >= 0) {
                rlimit limit{static_cast<rlim_t>(filelimit), static_cast<rlim_t>(filelimit)};
                if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                    _exit(102);
            }
            std::vector<char*> argv{const_cast<char*>(exe)};
            for (std::string& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(exe, argv.data());
            _exit(101);
        }
        if (closedpipe) {
            close(pipefd[0]);
            close(pipefd[1]);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status))
            return {-1, "", "killed by a signal"};
        return {WEXITSTATUS(status), closedpipe ? "" : readfile(out), readfile(err)};
    }

    outcome convert(std::vector<std::string> args = {}, bool closedpipe = false) {
        return runin(VZCONV_EXE, std::move(args), closedpipe);
    }

    std::string data() { return readfile(dir / "vzdata.dat"); }

    // The data file read back by vzdump and converted again, in a
    // directory of its own: it must be the same file.
    std::string roundtrip() {
        outcome dumped = runin(VZDUMP_EXE, {});
        EXPECT_EQ(dumped.status, 0) << dumped.errors;
        fs::path back = dir / "back";
        fs::create_directories(back);
        writefile(back / "vzdata.txt", dumped.console);
        EXPECT_EQ(runin(VZCONV_EXE, {}, false, back).status, 0);
        return readfile(back / "vzdata.dat");
    }
};
