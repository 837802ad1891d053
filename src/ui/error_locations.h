// The location numbers reported with a fatal error ("Error code: 70 Location:
// 133"): every step of the program that can raise a runtime error has its own
// number, set for as long as the step runs (plat::ErrorStep) and carried by
// the error it raises. A step inside another reports its own number; when it
// ends, its caller's number holds again.
#pragma once

enum StepLocation {
    // The restart point and the start-up, one step after the other.
    kLocRestartPoint = 101,
    kLocPalette = 102,
    kLocBackgroundPicture = 103,
    kLocSounds = 104,
    kLocFonts = 105,
    kLocSeriesColours = 106,
    kLocRecordSizes = 107,
    kLocStateColours = 108,
    kLocReferenceTables = 109,

    // The title screen and the data-file selector.
    kLocStartScreen = 110,       // the title screen (its first font selection)
    kLocUpdateRun = 111,         // the update run: descriptor, program file, resource files
    kLocDataFileSelector = 120,  // the selector's screen and keys
    kLocDataFileListing = 121,   // listing ".\DATFILES\*.dat"
    kLocDataFileRead = 122,      // reading and decoding the chosen data file
    kLocImport = 123,            // the import: chooser, copies, notice

    // The settings files.
    kLocCarConfigRead = 130,       // reading "Myconfig.bin"
    kLocCarConfigSave = 131,       // writing "Myconfig.bin"
    kLocSessionOptionsRead = 132,  // reading "Options.bin"
    kLocSessionOptionsSave = 133,  // writing "Options.bin"

    // The main loop and the screens it opens.
    kLocMainLoop = 140,        // a pass: keys, page routines, views, messages
    kLocTweakLog = 141,        // writing "Logfile.txt"
    kLocAnalysisReport = 142,  // the analysis report with its dials
    kLocDatalogViewer = 143,   // reading, judging and showing the datalog

    kLocShutDown = 190,  // the exit: picture freed, options saved, fade-out
};
