#include "launcher/custom_code/actions/listed_file_reader.h"

#include <QByteArrayView>
#include <algorithm>

// The same on every platform: files grouped by folder, manifest order kept
// within one, so each folder is opened once.
std::vector<size_t> ListedFileReader::folderOrder(const std::vector<const ManifestFile *> &files)
{
    auto folderOf = [&files](size_t i) {
        const QByteArray &path = files[i]->path;
        return QByteArrayView(path.constData(), std::max<qsizetype>(path.lastIndexOf('/'), 0));
    };
    std::vector<size_t> order(files.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return folderOf(a) < folderOf(b); });
    return order;
}
