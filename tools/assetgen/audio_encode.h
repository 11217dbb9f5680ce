// Ogg Vorbis encoding of rendered float buffers.
#pragma once

#include <string>
#include <vector>

// Encodes `left` (and `right`, when not null, for stereo) at 44.1 kHz with
// the variable-bit-rate `quality` (-0.1 .. 1). `serial` names the stream;
// deriving it from the asset's own path keeps every run byte-identical.
// Returns false when the encoder refuses the settings.
bool EncodeOggVorbis(const std::vector<float>& left, const std::vector<float>* right, float quality,
                     int serial, std::vector<unsigned char>* bytes);

// Decodes an encoded file and returns its loudest sample in dBFS (lossy
// coding lets peaks grow a little), or a value above 0 when it cannot decode.
float DecodedPeakDb(const std::vector<unsigned char>& bytes);

// Writes bytes to a file, creating its folder.
bool WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes);

// A stream serial number made from a path (FNV-1a).
int SerialFromPath(const std::string& path);
