// The test side of the screenshot programs: each helper opens a real window under a virtual X
// server and writes what it shows as a PNG into the build tree, kept there to be looked at.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/images.h"

namespace shot {

bool HaveXvfbRun();

// Runs `program args...` with the SDL platform under `xvfb-run` on a screen of `screen` ("1024x768");
// returns the command's exit status, and the command line in *cmd for the failure message.
int RunUnderXvfb(const std::string& screen, const std::string& program, const std::vector<std::string>& args,
                 std::string* cmd = nullptr);

// Reads and decodes the PNG at `path`.
::testing::AssertionResult LoadPng(const std::string& path, plat::DecodedImage& img);

// Runs the helper, then checks that it wrote `out` as a PNG of width x height. `out` is removed
// first so an old picture never passes.
::testing::AssertionResult Shoot(const std::string& screen, const std::string& program,
                                 const std::vector<std::string>& args, const std::string& out, uint32_t width,
                                 uint32_t height, plat::DecodedImage* img = nullptr);

}  // namespace shot
