#include "launcher/custom_code/actions/listed_file_reader.h"

#include <QByteArrayView>
#include <algorithm>

// The same on every platform: files grouped by folder, manifest order kept
// within one, so each folder is opened once.
std::vector<size_t> ListedFileReader::folderOrder(const std::vector<const ManifestFile *> &files)
{
    // Each file's folder is found once, not at every comparison of the sort.
    std::vector<QByteArrayView> folders(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        const QByteArray &path = files[i]->path;
        folders[i] = QByteArrayView(path.constData(), std::max<qsizetype>(path.lastIndexOf('/'), 0));
    }
    std::vector<size_t> order(files.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return folders[a] < folders[b]; });
    return order;
}
