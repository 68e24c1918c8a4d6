#pragma once

// Why a recording did not start, or ended before it was stopped.
enum class RecordingFailure {
    microphoneUnavailable,  // no input device, or it would not open
    fileNotWritable,        // the disk is full or the recordings folder cannot be written
    microphoneLost,         // the device went during the recording
    soundServerSilent,      // no sound server answered: none runs, or it hangs
};
