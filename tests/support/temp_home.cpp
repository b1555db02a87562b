/*
 * Points the environment at a fresh folder on construction and undoes that on destruction; Put and
 * Get work below the folder. The environment is process-wide, so overlapping objects must end in
 * reverse order.
 */
#include "support/temp_home.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testutil {

TempHome::TempHome(const std::string& prefix) {
    // mkdtemp makes the folder 0700 under a name no other test or run can hold.
    std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    // Thrown before any setenv, so a failure leaves the environment as it was.
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("no temporary home folder under " + tmpl);
    m_path = tmpl;
    if (const char* old = std::getenv("KWZP_HOME")) m_oldHome = old;
    ::setenv("KWZP_HOME", m_path.c_str(), 1);
    ::setenv("KWZP_PROGRAM_DIR", m_path.c_str(), 1);
}

TempHome::~TempHome() {
    if (m_oldHome) {
        ::setenv("KWZP_HOME", m_oldHome->c_str(), 1);
        ::setenv("KWZP_PROGRAM_DIR", m_oldHome->c_str(), 1);
    } else {
        ::unsetenv("KWZP_HOME");
        ::unsetenv("KWZP_PROGRAM_DIR");
    }
    // Takes the removal's failure, which thrown from a destructor would end the test program.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

void TempHome::Put(const std::string& relative, const std::string& bytes) const {
    const std::filesystem::path p = m_path / relative;
    std::filesystem::create_directories(p.parent_path());
    // Replaces an existing file; the temporary stream closes with this statement, so Get can read
    // it next.
    std::ofstream(p, std::ios::binary) << bytes;
}

std::string TempHome::Get(const std::string& relative) const {
    std::ifstream in(m_path / relative, std::ios::binary);
    // An unopened stream equals the end iterator at once, so a missing file reads like an empty
    // one.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace testutil
