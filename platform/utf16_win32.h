// The program's UTF-8 texts as the UTF-16 of the system's W calls, and back.
#pragma once

#include <windows.h>

#include <string>

// A UTF-8 text as UTF-16 (a byte that is no UTF-8 becomes U+FFFD).
inline std::wstring widen(const char* utf8) {
  if (!utf8 || !*utf8) return std::wstring();
  int length = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
  if (length <= 0) return std::wstring();
  std::wstring text(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8, -1, text.data(), length);
  text.resize(static_cast<size_t>(length) - 1);
  return text;
}

inline std::wstring widen(const std::string& utf8) {
  return widen(utf8.c_str());
}

// UTF-16 units as UTF-8; count -1: up to the NUL.
inline std::string narrow(const wchar_t* text, int count = -1) {
  if (!text || count == 0 || (count < 0 && !*text)) return std::string();
  int length = WideCharToMultiByte(CP_UTF8, 0, text, count, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return std::string();
  std::string out(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, count, out.data(), length, nullptr, nullptr);
  if (count < 0) out.resize(static_cast<size_t>(length) - 1);
  return out;
}

inline std::string narrow(const std::wstring& text) {
  return narrow(text.c_str(), static_cast<int>(text.size()));
}
