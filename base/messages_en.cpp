// Built-in English message texts.
#include "base/messages_builtin.h"

namespace {
// A named array, so that entries 13 and 28 hold the same address and the wording is written once.
// Putting a different text at 28 in the list below would not change what the user sees:
// buildTables in base/messages.cpp sets entry 28 to the pointer of entry 13. To part the two
// messages, that assignment has to go as well, for this table and for the Russian one.
const char kClusterNumberTooLarge[] = "Number of cluster exceeds admissible value.";  // 13 and 28
// Shared by entries 52 and 55 in the same way. buildTables gives 55 the pointer of 52, so a change
// made here reaches both messages, while one made at 55 alone is lost. The array has static
// lifetime, so the pointers in the table stay valid for the whole run.
const char kAskOtherPath[] = "Wish to specify other path name?";                      // 52 and 55
}  // namespace

// An entry's position is its index, so a removed or inserted line shifts the messages after it;
// retired texts keep their place, and new ones go at the end together with MessageCount and the
// Russian list. With 263 entries the last index is 262; too few would leave null pointers at the
// end. Neighbouring literals without a comma join, as entry 14 does on purpose, so a forgotten
// comma also shifts the rest. Placeholders must keep their kind and order: entry 251 with 2 and
// the text of 234 gives "Area 2 of 4: Recordings and files".
const char* const englishTexts[MessageCount] = {
    "The program is already started.",                                     // 0
    "You wish to start one more copy?",                                    // 1
    "Error at creation of a background brush.",                            // 2
    "The program does not work in operational systems Windows 95/98/ME.",  // 3
    "Copy",                                                                // 4
    "Options",                                                             // 5
    "Quit",                                                                // 6
    "Error at creation of a font.",                                        // 7
    "You are assured, what wish to interrupt process?",                    // 8
    "Error at reading of sector.",                                         // 9
    "Error at reading of cluster.",                                        // 10
    "Values FAT mismatches references to cluster of the file.",            // 11
    "The attribute of the end of clusters is unexpectedly found.",         // 12
    kClusterNumberTooLarge,                                                // 13
    "The necessary number of clusters is read through, but the attribute of the end is "
    "not found.",                                                                    // 14
    "Unknown type of record in the directory.",                                      // 15
    "Record in the directory having type as the folder has size in byte.",           // 16
    "The size of one directory exceeds the size of cluster.",                        // 17
    "Values FAT mismatches references to cluster of the directory.",                 // 18
    "Hard disk from recorder LG is found. But its service information is unknown.",  // 19
    "Hard disk from recorder LG not found.",                                         // 20
    "Reading of the service information",                                            // 21
    "Error at reading FAT.",                                                         // 22
    "Unexpected beginning FAT.",                                                     // 23
    "Copying of a file",                                                             // 24
    "The program does not work if the current user does not have administrative "
    "privileges.",                                  // 25
    "Error at check of administrative privileges",  // 26
    "",                                             // 27
    kClusterNumberTooLarge,                         // 28
    "The target file of the set size is written down, but the attribute of the end is "
    "not found.",  // 29
    "The level of an enclosure of folders and files exceeds opportunities of the "
    "program.",                                                                     // 30
    "The total number of folders and files exceeds opportunities of the program.",  // 31
    "The file or folder for copying is not chosen.",                                // 32
    "Error at loading the information on an element of a tree.",                    // 33
    "",                                                                             // 34
    "Error",                                                                        // 35
    "Attention!",                                                                   // 36
    "The system message",                                                           // 37
    "Attempt to receive memory of zero length.",                                    // 38
    "There is no free memory for work.",                                            // 39
    "Error of clearing of memory.",                                                 // 40
    "Error at positioning on a hard disk LG.",                                      // 41
    "Specify a name of a written down file",                                        // 42
    "Files",                                                                        // 43
    "All files",                                                                    // 44
    "Yes",                                                                          // 45
    "System error at loading capacity of a hard disk.",                             // 46
    "bytes",                                                                        // 47
    "Available:",                                                                   // 48
    "Required:",                                                                    // 49
    "On a disk specified for record not enough free space.",                        // 50
    "No",                                                                           // 51
    kAskOtherPath,                                                                  // 52
    "For record the partition with file system FAT32 is chosen.",                   // 53
    "The maximal size of a file in FAT32 4 Gbyte - 2 byte",                         // 54
    kAskOtherPath,                                                                  // 55
    "Error at removal of a file",                                                   // 56
    "There is a search of a hard disk from recorder LG,",                           // 57
    "reading of the service information and creation",                              // 58
    "of a tree of  folders and files.",                                             // 59
    "It can proceed some minutes.",                                                 // 60
    "Please wait.",                                                                 // 61
    "Abort",                                                                        // 62
    "Remaining time:",                                                              // 63
    "Total time:",                                                                  // 64
    "The file with such name already exists. What to do?",                          // 65
    "Replace a file",                                                               // 66
    "To write down with other name",                                                // 67
    "Cancel copying",                                                               // 68
    "Folder MEDIA",                                                                 // 69
    "not show files *.idx",                                                         // 70
    "rename *.str in *.vro",                                                        // 71
    "transfer number of a part to the end of a name",                               // 72
    "Change of language",                                                           // 73
    "Save",                                                                         // 74
    "Cancel",                                                                       // 75
    "replacement of a character '0' on character '_'",                              // 76
    "not show number for one part",                                                 // 77
    "Sorting",                                                                      // 78
    "By name",                                                                      // 79
    "Unsorted",                                                                     // 80
    "Unknown error of work with the list.",                                         // 81
    "Error at opening a file for record.",                                          // 82
    "Error at record of a file.",                                                   // 83
    "Error at opening a file for reading.",                                         // 84
    "Error at loading the size of a file.",                                         // 85
    "The file has too small size",                                                  // 86
    "Error at reading a file.",                                                     // 87
    "The incorrect identifier of a file.",                                          // 88
    "The incorrect identifier of a line.",                                          // 89
    "The text limited by double inverted commas is not found.",                     // 90
    "Copying of a folder",                                                          // 91
    "In the specified folder there are no files for copying.",                      // 92
    "System error at creation of a folder.",                                        // 93
    "Will choose a disk or a folder for recording",                                 // 94
    "The number of symbols in a full name of a file exceeds a limit for windows.",  // 95
    "The structure of the directory is broken.",                                    // 96
    "Errors in structure of recordings on disk LG are found.",                      // 97
    "The tree of folders and files contains the incomplete information.",           // 98
    "Invalid number of folders of the top level.",                                  // 99
    "Invalid number of a cluster of the directory.",                                // 100
    "On a hard disk there is no recording.",                                        // 101
    "The structure of recordings on a hard disk is unknown to the author of the "
    "program.",  // 102
    "If you want, that the program worked with a hard disk of yours recorder create "
    "dump the service",                                                                 // 103
    "information (the program dump_ravelin) and send its author on e-mail: ",           // 104
    "For an exit from the program interrupt process of copying.",                       // 105
    "The number of records in file MME.DB has exceeded opportunities of the program.",  // 106
    "The type recorder is not identified.",                                             // 107
    "The structure of file MME.DB is unfamiliar to the author of the program.",         // 108
    "Variant of names in folder MEDIA",                                                 // 109
    "Informative name",                                                                 // 110
    "True name",                                                                        // 111
    "Type of the recorder",                                                             // 112
    "Series RH200",                                                                     // 113
    "Other series",                                                                     // 114
    "The size of files",                                                                // 115
    "Bytes",                                                                            // 116
    "Kbytes",                                                                           // 117
    "Mbytes",                                                                           // 118
    "Gbytes",                                                                           // 119
    "To show extension *.vro",                                                          // 120
    "Chosen files:",                                                                    // 121
    "Copying of the chosen files",                                                      // 122
    "Clear",                                                                            // 123
    "Capacity",                                                                         // 124
    "Used space",                                                                       // 125
    "Free space",                                                                       // 126
    "Date and time",                                                                    // 127
    "Beginnings of record",                                                             // 128
    "Creations of a file",                                                              // 129
    "Quality of record",                                                                // 130
    "Source of record",                                                                 // 131
    "In a column",                                                                      // 132
    "In a name",                                                                        // 133
    "Not show",                                                                         // 134
    "Invalid number of a sector of the FAT2 start.",                                    // 135
    "Number of clusters in one block",                                                  // 136
    "Errors FAT",                                                                       // 137
    "Incorrect records are found in the FAT.",                                          // 138
    "Files with errors in FAT are noted by an icon 'e2'.",                              // 139
    "The size of such files is equal to zero.",                                         // 140
    "The error of the size of a file in the directory and in base of records is found "
    "out.",                                                                // 141
    "Files with such errors are noted by an icon 'e1'.",                   // 142
    "The size of such files is equal to the size in the directory.",       // 143
    "Files are found in file MME.DB absent in folder MEDIA.",              // 144
    "Such files are noted by an icon 'e3'.",                               // 145
    "Write txt",                                                           // 146
    "Choice of folders",                                                   // 147
    "The beginning is noted",                                              // 148
    "The Second name of a group choice should",                            // 149
    "to be in the same folder, as the first.",                             // 150
    "Error at change of the information on a tree element.",               // 151
    "The Size of such files is established equal to faultless part FAT.",  // 152
    "to differ from the first.",                                           // 153
    "To show folders the edited Titles",                                   // 154
    "Catalogue of disk LG is written down in a file:",                     // 155
    "Existing file:",                                                      // 156
    "New file:",                                                           // 157
    "Overwrite all",                                                       // 158
    "Overwrite all older",                                                 // 159
    "Skip",                                                                // 160
    "Skip all",                                                            // 161
    "Rename auto",                                                         // 162
    "Rename",                                                              // 163
    "Overwrite",                                                           // 164
    "Copy as one file...",                                                 // 165
    "Copy past unreadable sectors...",                                     // 166
    "Recover deleted recordings...",                                       // 167
    "Write a SHA-256 list of every copy",                                  // 168
    "Unreadable sectors",                                                  // 169
    "Sectors of these files could not be read. Their copies hold zeros there, and NAME.bad beside "
    "each copy lists its unreadable byte ranges:",                                     // 170
    "Unreadable bytes:",                                                               // 171
    "The copy is complete: every sector was read.",                                    // 172
    "Deleted and lost recordings",                                                     // 173
    "Name",                                                                            // 174
    "Found",                                                                           // 175
    "Record size",                                                                     // 176
    "Duration",                                                                        // 177
    "Whole",                                                                           // 178
    "Status",                                                                          // 179
    "yes",                                                                             // 180
    "no",                                                                              // 181
    "deleted",                                                                         // 182
    "lost",                                                                            // 183
    "Save list...",                                                                    // 184
    "Close",                                                                           // 185
    "Searching the free clusters for recordings",                                      // 186
    "Copying of the recovered recordings",                                             // 187
    "No deleted or lost recordings were found.",                                       // 188
    "Tick the recordings to copy.",                                                    // 189
    "Clusters looked at:",                                                             // 190
    "starting with a pack header:",                                                    // 191
    "unreadable:",                                                                     // 192
    "The recorder disk does not answer any more: it was disconnected or has failed.",  // 193
    "Another disk is now attached in place of the recorder disk. Start the program again to "
    "read it.",  // 194
    "Ravelin is reading the recorder disk. Abort the work first, or the file being copied is "
    "lost.",                                                    // 195
    "Copy the chosen files past unreadable sectors...",         // 196
    "The SHA-256 checksum of the copy could not be computed.",  // 197
    "Date",                                                     // 198
    "Uncertain links",                                          // 199
    "Search again",                                             // 200
    "Play a sample",                                            // 201
    "Tick all",                                                 // 202
    "Tick none",                                                // 203
    "Tick the selected",                                        // 204
    "Ticked:",                                                  // 205
    "free at",                                                  // 206
    "Recordings copied:",                                       // 207
    "Not whole:",                                               // 208
    "Folder:",                                                  // 209
    "Open the folder?",                                         // 210
    "Ticked but not copied:",                                   // 211
    "Copied before:",                                           // 212
    "Copy them again?",                                         // 213
    "Open folder",                                              // 214
    "Save as text...",                                          // 215
    "copied",                                                   // 216
    "The file could not be opened with its program.",           // 217
    "Select the recording to play a sample of.",                // 218
    "Show what was found so far?",                              // 219
    "The recorder disk stopped answering: no sector of 32 clusters in a row could be read. The "
    "search ended there; the list holds what was found before.",  // 220
    "FAT 1 sectors unreadable:",                                  // 221
    "Their clusters were searched as free space: a recording in use may be listed among the "
    "deleted ones.",                                                                      // 222
    "The disk is not as it was when its search was saved: it is searched again.",         // 223
    "The map of the disk image is damaged at line %u; the image is not read:",            // 224
    "The map of the disk image cannot be read:",                                          // 225
    "The map of the disk image could not be written:",                                    // 226
    "The disk image could not be written:",                                               // 227
    "The disk image is of another disk:",                                                 // 228
    "The disk image cannot be written on the recorder disk itself:",                      // 229
    "The file exists without a map beside it, so it is not a disk image to go on with:",  // 230
    "The disk image that the map describes is missing:",                                  // 231
    "Not enough free space for the disk image:",                                          // 232
    "Boot sectors, tables, directories and MME.DB",                                       // 233
    "Recordings and files",                                                               // 234
    "Found recordings and free clusters",                                                 // 235
    "The rest of the disk",                                                               // 236
    "Copying",                                                                            // 237
    "Trimming",                                                                           // 238
    "Scraping",                                                                           // 239
    "Retrying",                                                                           // 240
    "%s to %s",                                                                           // 241
    "The recorder disk stopped answering: no sector of 32 clusters in a row could be read. The "
    "image ends there; its map says how far it got.",      // 242
    "Recordings with sectors that are not in the image:",  // 243
    "In the image:",                                       // 244
    "Unreadable:",                                         // 245
    "Not read yet:",                                       // 246
    "Make an image of the disk...",                        // 247
    "Open a disk image...",                                // 248
    "Disk images",                                         // 249
    "Image of the disk",                                   // 250
    "Area %d of 4: %s",                                    // 251
    "%s, pass %d",                                         // 252
    "Rescued %s of %s",                                    // 253
    "Bad areas: %u, %s",                                   // 254
    "Read rate %s/s; last good read %s ago",               // 255
    "Partly in the image",                                 // 256
    "Bytes in one block: %s",                              // 257
    "Work from the image from now on? Every read of the disk then goes through it until the "
    "program ends.",                                                 // 258
    "What the image holds:",                                         // 259
    "The image was stopped; making it again goes on from its map.",  // 260
    "Every sector of the disk is in the image.",                     // 261
    "live",                                                          // 262
};
