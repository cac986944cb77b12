/*
 * Builds test inputs by running external tools through the shell: ffmpeg for most media kinds, zip
 * for DOCX, and mke2fs with debugfs for ext4 images. makeSample writes each file into the given
 * folder and returns its name, kind and bytes as read back from disk. FLAC output is first
 * stripped of padding blocks and rewritten, so the file on disk and the returned bytes agree. The
 * PDF is put together in memory, with its cross-reference offsets counted as it grows. readFile,
 * writeFile and run are the shared helpers the tests also use.
 */
#include "MediaSamples.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testdisk_tests {

// A missing or unreadable file yields empty Bytes rather than an error.
Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Truncates any existing file; a failure to open or write is not reported.
void writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Both output streams are discarded, and std::system returns 0 only when the command exits with 0.
bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

namespace {

// ffmpeg's FLAC muxer reserves 8 KiB of zero padding; mke2fs -d stores
// whole zero blocks as holes, which no carver can bring back. Drop the
// PADDING blocks, as metaflac --remove --block-type=PADDING does.
Bytes withoutFlacPadding(const Bytes& in) {
    // Input that is too short or lacks the "fLaC" marker is returned unchanged.
    if (in.size() < 8 || std::memcmp(in.data(), "fLaC", 4) != 0) return in;
    Bytes out(in.begin(), in.begin() + 4);
    size_t off = 4;
    size_t lastHeader = 0;
    for (;;) {
        // Metadata that runs past the end returns the input unchanged.
        if (off + 4 > in.size()) return in;
        bool last = in[off] & 0x80;
        unsigned type = in[off] & 0x7F;
        // Each block header is a last-block flag, a 7-bit type (1 is PADDING) and a 24-bit
        // big-endian length.
        size_t length = size_t{in[off + 1]} << 16 | size_t{in[off + 2]} << 8 | in[off + 3];
        if (type != 1) {
            lastHeader = out.size();
            out.insert(out.end(), in.begin() + off, in.begin() + off + 4 + length);
            // Every kept block has its last flag cleared; lastHeader remembers where the final
            // kept one starts, so with STREAMINFO, VORBIS_COMMENT and PADDING (last), the padding
            // is dropped and VORBIS_COMMENT gets the flag.
            out[lastHeader] &= 0x7F;
        }
        off += 4 + length;
        if (last) break;
    }
    out[lastHeader] |= 0x80;
    // The audio frames after the metadata are copied as they are.
    out.insert(out.end(), in.begin() + off, in.end());
    return out;
}

std::string handWrittenPdf(int variant) {
    std::string text = "Salvage test document " + std::to_string(variant);
    std::string stream = "BT /F1 12 Tf 72 720 Td (" + text + ") Tj ET";
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    // The second line is a comment of high bytes that marks the file as binary.
    std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        // The byte offset of each "N 0 obj" line, used by the xref table.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    size_t xref = pdf.size();
    // Entry 0 is the head of the free list, so the table has one more entry than there are
    // objects.
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t o : offsets) {
        char line[32];
        // Ten digits, a five-digit generation, "n" and a two-byte line end make each entry exactly
        // 20 bytes.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
        pdf += line;
    }
    // startxref gives the byte offset of the "xref" keyword.
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

}  // namespace

std::vector<std::string> allSampleKinds() {
    return {"jpg", "png", "bmp", "gif", "mp4", "mov", "3gp", "mpg", "mp3", "ogg", "flac", "pdf", "docx"};
}

Sample makeSample(const std::string& dir, const std::string& kind, int variant) {
    std::string base = "sample" + std::to_string(variant);
    std::string path = dir + "/" + base + "." + kind;
    std::string v = std::to_string(variant);
    // Variant 1 gives hue 37 and a 345 Hz tone; variant 8 gives hue 296 and 660 Hz.
    std::string hue = std::to_string((variant * 37) % 360);
    std::string tone = std::to_string(300 + variant * 45);
    std::string ff = "ffmpeg -nostdin -v error -y ";
    std::string video = "-f lavfi -i testsrc=size=320x240:rate=25:duration=1 ";
    std::string videoFilter = "-vf hue=h=" + hue + " ";
    std::string audio = "-f lavfi -i sine=frequency=" + tone + ":sample_rate=44100:duration=2 ";
    std::string cmd;
    if (kind == "jpg")
        cmd = ff + "-f lavfi -i testsrc=size=640x480:rate=1 -vf hue=h=" + hue + " -frames:v 1 " + path;
    else if (kind == "png")
        cmd = ff + "-f lavfi -i mandelbrot=size=320x240:start_scale=" + std::to_string(3 + variant % 5) +
              " -frames:v 1 " + path;
    else if (kind == "bmp")
        cmd = ff + "-f lavfi -i testsrc=size=160x120:rate=1 -vf hue=h=" + hue + " -frames:v 1 " + path;
    else if (kind == "gif")
        cmd = ff + "-f lavfi -i testsrc=size=160x120:rate=5 -vf hue=h=" + hue + " -t 1 " + path;
    else if (kind == "mp4")
        cmd = ff + video + audio + videoFilter + "-c:v libx264 -pix_fmt yuv420p -c:a aac -shortest " + path;
    else if (kind == "mov")
        cmd = ff + video + videoFilter + "-c:v libx264 -pix_fmt yuv420p " + path;
    else if (kind == "3gp")
        cmd = ff + video + videoFilter + "-c:v libx264 -pix_fmt yuv420p -f 3gp " + path;
    else if (kind == "mpg")
        cmd = ff + video + videoFilter + "-c:v mpeg2video -f vob " + path;
    else if (kind == "mp3")
        cmd = ff + audio + "-c:a libmp3lame " + path;
    else if (kind == "ogg")
        cmd = ff + audio + "-c:a libvorbis " + path;
    else if (kind == "flac")
        cmd = ff + "-f lavfi -i \"sine=frequency=" + tone + ":sample_rate=44100,aeval=val(0)*0.6+random(" + v +
              ")*0.05\" -t 2 -c:a flac " + path;
    // cmd is empty for pdf, the docx kinds and unknown kinds, which are handled below.
    if (!cmd.empty()) {
        if (!run(cmd)) throw std::runtime_error("ffmpeg failed: " + cmd);
        Bytes bytes = readFile(path);
        if (kind == "flac") {
            bytes = withoutFlacPadding(bytes);
            // The rewrite keeps the file on disk equal to the returned bytes.
            writeFile(path, bytes);
        }
        return {base + "." + kind, kind, bytes};
    }
    if (kind == "pdf") {
        std::string pdf = handWrittenPdf(variant);
        Bytes bytes(pdf.begin(), pdf.end());
        writeFile(path, bytes);
        return {base + ".pdf", kind, bytes};
    }
    if (kind == "docx" || kind == "docx-streamed") {
        // A per-variant work folder, cleared first so leftovers from an earlier run don't end up
        // in the archive.
        std::string work = dir + "/docx-" + v;
        run("rm -rf '" + work + "'");
        run("mkdir -p '" + work + "/word' '" + work + "/_rels'");
        std::string typesXml =
            "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
            "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
            "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>";
        std::string doc = "<?xml version=\"1.0\"?><w:document xmlns:w=\"http://schemas.openxmlformats.org/"
                          "wordprocessingml/2006/main\"><w:body><w:p><w:r><w:t>Salvage " +
                          v + std::string(2000 + variant * 100, 'x') + "</w:t></w:r></w:p></w:body></w:document>";
        writeFile(work + "/[Content_Types].xml", Bytes(typesXml.begin(), typesXml.end()));
        writeFile(work + "/word/document.xml", Bytes(doc.begin(), doc.end()));
        std::string rels = "<?xml version=\"1.0\"?><Relationships/>";
        writeFile(work + "/_rels/.rels", Bytes(rels.begin(), rels.end()));
        // Written to a pipe, zip cannot go back to the entry headers: the
        // sizes follow each entry's data in a data descriptor.
        std::string parts = " '[Content_Types].xml' _rels word";
        // -X leaves out extra file attributes; "-" sends the archive to stdout, and tee saves it
        // under path.
        std::string zip = kind == "docx" ? "zip -q -X -r '" + path + "'" + parts
                                         : "zip -q -X -r -" + parts + " | tee '" + path + "'";
        if (!run("cd '" + work + "' && " + zip))
            throw std::runtime_error("zip failed");
        run("rm -rf '" + work + "'");
        // Both kinds report extension "docx" and a ".docx" name, though the file on disk is named
        // after the kind.
        return {base + ".docx", "docx", readFile(path)};
    }
    throw std::runtime_error("unknown sample kind " + kind);
}

bool makeImage(const std::string& image, const std::string& sourceDir, int sizeMiB,
               const std::string& mkfsOptions, const std::vector<std::string>& deletePaths) {
    // Adds "-t ext4" unless the options already choose a type.
    std::string fsType = mkfsOptions.find("-t ") == std::string::npos ? "-t ext4 " : "";
    // -d fills the new file system from sourceDir; the size takes an "M" suffix.
    if (!run("mke2fs -q -F " + fsType + mkfsOptions + " -d '" + sourceDir + "' '" + image + "' " +
             std::to_string(sizeMiB) + "M"))
        return false;
    for (const std::string& p : deletePaths) {
        // debugfs opened for writing removes each path; the first failure stops the loop and
        // returns false.
        if (!run("debugfs -w -R 'rm " + p + "' '" + image + "'")) return false;
    }
    return true;
}

}  // namespace testdisk_tests
