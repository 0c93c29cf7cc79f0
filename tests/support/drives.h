// Recorder disk images as the drives of the machine under test. On Linux the drives
// are image files handed to the system table; on Windows they are the physical drives
// that the Wine prefix links to image files (RAVELIN_TEST_DRIVE_DIR names the folder
// of drive0.img, drive1.img, ...), or plain image paths when no prefix is prepared.
#pragma once

#include <string>

// Where the image of drive i is to be written.
std::string testDrivePath(int index);

// Drives 0 to count - 1 are the images written at their paths; no other drive exists.
void attachTestDrives(int count);

// A fresh folder for a test's files.
std::string makeTestFolder(const std::string& name);
