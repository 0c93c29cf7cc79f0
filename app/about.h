// The About box and the main window's About button: the texts they show, English as
// in the box's template, Russian when the built-in Russian language is chosen, and
// the version line that every language shares.
#pragma once

#include <cstddef>

struct AboutTexts {
  const char* caption;
  const char* purpose;
  const char* author;
  const char* webSite;
  const char* mailLabel;
  const char* mail;
  const char* versionLabel;
  const char* close;
};

// The texts for the current settings, in the platform's narrow form.
const AboutTexts& aboutTexts();

// "1.12    ( Aug 18 2008 )": the version and the build date.
void aboutVersionLine(char* out, size_t size);

// The About button's caption, six characters.
const char* aboutButtonCaption();
