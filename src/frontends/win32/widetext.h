// The program speaks UTF-8; Windows speaks UTF-16. Every text crosses here, never through a code page.
#pragma once

#include <string>

std::wstring Wide(const std::string& utf8);
std::string Utf8(const std::wstring& wide);
