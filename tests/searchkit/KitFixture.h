// A small collection built for the kit tests, and file helpers shared by the tests.
#pragma once
#include <windows.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>
#include "Folder.h"

namespace kittest {

// Writes a text file; creates nothing else.
bool WriteText(const std::string& path, const std::string& text);
std::string ReadBytes(const std::string& path);
// A fresh folder below the temporary folder, named after the tag and the process.
std::string MakeTempRoot(const std::string& tag);
using searchkit::RemoveTree;
// The build's bin folder (the test's own folder, then ..\bin).
std::string BinFolder();
// Runs a program of the build's bin folder with the arguments; its exit code (-1 when it does
// not start), its standard output and error in *output when given.
int RunProgram(const std::string& program, const std::string& args, std::string* output = nullptr);

// The four documents of the test collection, by name: alpha, beta, gamma, delta.
const std::vector<std::pair<std::string, std::string>>& TestSources();

// Builds collection DIR below root from the given sources (name, text) with mkcoll's code.
bool BuildCollection(const std::string& root, const std::string& dir, int kit,
                     const std::vector<std::pair<std::string, std::string>>& sources, std::string* error);

}  // namespace kittest
