// A temporary file with a given text for the tests of what reads files (the devserver's command line),
// removed with the object.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace nolva::test
{

class TempFile
{
public:
    explicit TempFile(const std::string& text)
    {
        const int fd = mkstemp(m_path);
        EXPECT_GE(fd, 0);
        close(fd);
        std::ofstream(m_path, std::ios::binary) << text;
    }
    ~TempFile() { std::remove(m_path); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    std::string Path() const { return m_path; }

private:
    char m_path[32] = "/tmp/nolva-test-file-XXXXXX";
};

} // namespace nolva::test
