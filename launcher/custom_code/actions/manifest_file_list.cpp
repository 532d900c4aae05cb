/*
 * Turns a manifest body into compact ManifestFile entries. A one-pass simdjson reader takes the
 * bodies it can vouch for. Every other body goes to parseVersionManifest, whose entries are then
 * packed the same way. setHash stores the hash as a number. When the text is not the plain
 * lower-case form, it also keeps that text, so hash() gives back exactly what the manifest said.
 * toFileManifestStruct turns one entry back into the record a download takes.
 */
#include "launcher/custom_code/actions/manifest_file_list.h"

#include "launcher/custom_code/actions/crc32_check.h"
#include "launcher/custom_code/actions/relative_path_check.h"
#include "launcher/custom_code/actions/version_manifest.h"

#include <simdjson.h>

#include <string_view>

namespace {

// Deeper documents are left to the QJson reader, whose nesting limit then decides.
constexpr size_t kLeanMaxDepth = 64;

// Value of one hex digit in either case; any other character gives -1, which makes setHash treat
// the whole hash as invalid.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A hash matches a CRC when, padded to eight characters with "0", it equals
// the CRC's eight hex digits in any case (crc32TextsMatch).
void setHash(ManifestFile &file, std::string_view text)
{
    quint32 value = 0;
    // More than eight characters cannot be a 32-bit CRC, so such text is invalid without looking
    // at its digits.
    bool valid = text.size() <= 8;
    // Canonical means non-empty, no leading zero unless the text is one character, and (checked in
    // the loop) no upper-case digit: "1a2b" is canonical, while "01A2B" is valid with value 0x1a2b
    // but is kept as unusual text.
    bool canonical = valid && !text.empty() && (text.size() == 1 || text[0] != '0');
    for (size_t i = 0; valid && i < text.size(); ++i) {
        const int d = hexDigit(text[i]);
        valid = d >= 0;
        canonical = canonical && valid && !(text[i] >= 'A' && text[i] <= 'F');
        value = (value << 4) | quint32(d < 0 ? 0 : d);
    }
    // An invalid hash stores crc 0 with crcValid false, so matches never succeeds for it, and its
    // text ("xyz", say) is what hash() returns.
    file.crc = valid ? value : 0;
    file.crcValid = valid;
    if (!valid || !canonical) {
        file.hasUnusualHash = true;
        file.unusualHash = QString::fromUtf8(text.data(), qsizetype(text.size()));
    }
}

} // namespace

// Unusual text is returned as the manifest wrote it; otherwise the CRC number is formatted back.
QString ManifestFile::hash() const
{
    return hasUnusualHash ? unusualHash : crc32Text(crc);
}

std::optional<std::vector<ManifestFile>> readManifestFilesLean(const QByteArray &body)
{
    using namespace simdjson;
    dom::parser parser;
    // Sizes the parser for this body and caps nesting at kLeanMaxDepth, so a deeper body fails
    // here and is read by the QJson path.
    if (parser.allocate(size_t(body.size()), kLeanMaxDepth) != SUCCESS)
        return std::nullopt;
    dom::element doc;
    // true lets simdjson copy the body into padded memory when needed, since a QByteArray's buffer
    // carries no such padding.
    if (parser.parse(body.constData(), size_t(body.size()), true).get(doc) != SUCCESS)
        return std::nullopt;
    dom::object top;
    if (doc.get_object().get(top) != SUCCESS)
        return std::nullopt;
    // QJson keeps one of two equal keys; rather than guess which, such bodies go to it.
    dom::array items;
    int filesKeys = 0;
    // Every top-level key is scanned so that a second "files" key is seen; none, two, or a "files"
    // value that is no array all decline the body.
    for (const dom::key_value_pair field : top) {
        if (field.key == "files" && (++filesKeys > 1 || field.value.get_array().get(items) != SUCCESS))
            return std::nullopt;
    }
    if (filesKeys != 1)
        return std::nullopt;

    std::vector<ManifestFile> files;
    files.reserve(items.size());
    for (const dom::element item : items) {
        dom::object object;
        if (item.get_object().get(object) != SUCCESS)
            return std::nullopt;
        std::string_view path, hash;
        dom::element size;
        // Each item needs exactly one of each of the three keys; other keys are ignored, and the
        // size value is judged only after the scan.
        int seenPath = 0, seenHash = 0, seenSize = 0;
        for (const dom::key_value_pair field : object) {
            if (field.key == "relative_path") {
                if (++seenPath > 1 || field.value.get_string().get(path) != SUCCESS)
                    return std::nullopt;
            } else if (field.key == "hash") {
                if (++seenHash > 1 || field.value.get_string().get(hash) != SUCCESS)
                    return std::nullopt;
            } else if (field.key == "size") {
                ++seenSize;
                size = field.value;
            }
        }
        if (seenPath != 1 || seenHash != 1 || seenSize != 1)
            return std::nullopt;
        // Plain integers only: fractions and exponents keep QJson's double rules.
        int64_t bytes = -1;
        // is_int64 is false for 1.0 or 1e3, so those bodies go to QJson; negative sizes or sizes
        // over kMaxManifestFileSize decline too.
        if (!size.is_int64() || size.get_int64().get(bytes) != SUCCESS || bytes < 0
            || bytes > kMaxManifestFileSize)
            return std::nullopt;
        ManifestFile file;
        // A byte-checked path is stored unchanged; any other goes through checkRelativePath, which
        // may rewrite it ("a\b" becomes "a/b"), and whose refusal declines the whole body.
        if (isPlainRelativePath(path)) {
            file.path = QByteArray(path.data(), qsizetype(path.size()));
        } else {
            const auto checked = checkRelativePath(QString::fromUtf8(path.data(), qsizetype(path.size())));
            if (!checked)
                return std::nullopt;
            file.path = checked->toUtf8();
        }
        file.size = bytes;
        setHash(file, hash);
        files.push_back(std::move(file));
    }
    return files;
}

std::optional<ManifestFileList> readManifestFiles(const QByteArray &body, const QString &manifestUrl,
                                                  QString *error)
{
    ManifestFileList list;
    list.baseUrl = extractBaseUrl(manifestUrl);
    // The fallback reads the body again from scratch, so only it fills error when the body is
    // refused.
    if (auto lean = readManifestFilesLean(body)) {
        list.files = std::move(*lean);
        return list;
    }
    const auto entries = parseVersionManifest(body, manifestUrl, error);
    if (!entries)
        return std::nullopt;
    list.files.reserve(size_t(entries->size()));
    for (const FileManifestStruct &entry : *entries) {
        ManifestFile file;
        file.path = entry.relativePath().toUtf8();
        // The UTF-8 round trip changed the path (a lone surrogate), so the QString form is kept
        // and relativePath returns it.
        if (QString::fromUtf8(file.path) != entry.relativePath())
            file.unusualPath = entry.relativePath();
        file.size = entry.size();
        const QByteArray hash = entry.hash().toUtf8();
        setHash(file, std::string_view(hash.constData(), size_t(hash.size())));
        list.files.push_back(std::move(file));
    }
    return list;
}

FileManifestStruct toFileManifestStruct(const ManifestFile &file, const QString &baseUrl)
{
    FileManifestStruct entry;
    entry.setRelativePath(file.relativePath());
    // hash() restores the manifest's own hash text, so the record carries the same hash the
    // manifest listed.
    entry.setHash(file.hash());
    entry.setSize(file.size);
    entry.setBaseUrl(baseUrl);
    return entry;
}
