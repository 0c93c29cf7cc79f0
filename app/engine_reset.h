// The one reset of the engine's program-wide records: the program's shutdown, every
// test and every fuzz run start from it.
#pragma once

// Every program-wide record back to where a start of the program finds it: the recorder
// disk closed and its tables released, no drive read with a map nor through an image
// (an image worked through is closed, its map as last saved), the tree's store and
// MME.DB given back, the once-a-run warnings not yet shown, nothing chosen, the copy's
// remembered folders, options and answers forgotten, the recovery's kept search
// forgotten and the samples of the session deleted. The views and the settings are the
// caller's.
void resetEngine();
