#include "ado/xml/RowsetReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ado/xml/DataReader.h"
#include "ado/xml/SchemaReader.h"
#include "ado/xml/XmlInput.h"

namespace {

AdoResult LoadText(std::string bytes, Rowset& out) {
    if (bytes.size() > RowsetReader::kMaxInputBytes) {
        return AdoResult::Failure(
            AdoError::NotARecordset,
            "the source is larger than " + std::to_string(RowsetReader::kMaxInputBytes) + " bytes");
    }
    XmlInput input;
    if (AdoResult r = input.Parse(std::move(bytes)); !r) {
        return r;
    }
    const pugi::xml_node root = input.Root();
    XmlNamespaces ns;
    ns.Enter(root, input);
    pugi::xml_node schema;
    pugi::xml_node data;
    for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) {
            continue;
        }
        const size_t mark = ns.Enter(child, input);
        const auto [space, local] = ns.Element(child.name());
        ns.Leave(mark);
        if (space == XmlNs::Schema && local == "Schema" && !schema) {
            schema = child;
        } else if (space == XmlNs::Rowset && local == "data" && schema && !data) {
            data = child;
        }
    }
    if (!schema) {
        return AdoResult::Failure(AdoError::NotARecordset,
                                  "the document holds no s:Schema of a persisted recordset");
    }
    if (!data) {
        return AdoResult::Failure(AdoError::NotARecordset,
                                  "the document holds no rs:data section after its schema");
    }
    Rowset built;
    RowsetLayout layout;
    if (AdoResult r = SchemaReader::Read(schema, input, ns, built, layout); !r) {
        return r;
    }
    if (built.FieldCount() == 0) {
        return AdoResult::Failure(AdoError::NotARecordset, "the schema defines no columns");
    }
    if (AdoResult r = DataReader::Read(data, input, ns, layout); !r) {
        return r;
    }
    // The parsed document is no longer needed; free it before handing the rows over.
    input.Clear();
    out = std::move(built);
    return AdoResult::Success();
}

}  // namespace

AdoResult RowsetReader::Load(std::string_view bytes, Rowset& out) {
    return LoadText(std::string(bytes), out);
}

AdoResult RowsetReader::LoadFile(const std::string& path, Rowset& out) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return AdoResult::Failure(AdoError::OpeningFile, "'" + path + "': " + std::strerror(errno));
    }
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return AdoResult::Failure(AdoError::OpeningFile, "'" + path + "' is not a file");
    }
    if (static_cast<uint64_t>(info.st_size) > kMaxInputBytes) {
        ::close(fd);
        return AdoResult::Failure(
            AdoError::NotARecordset,
            "'" + path + "' is larger than " + std::to_string(kMaxInputBytes) + " bytes");
    }
    std::string bytes;
    bytes.resize(static_cast<size_t>(info.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            return AdoResult::Failure(AdoError::ReadFile,
                                      "'" + path + "': " + std::strerror(error));
        }
        if (n == 0) {
            // The file shrank while it was read.
            bytes.resize(done);
            break;
        }
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    return LoadText(std::move(bytes), out);
}
