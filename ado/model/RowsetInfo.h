#pragma once
// What an s:ElementType carries besides its columns: the rowset-level attributes ADO writes
// back (rs:updatable, rs:CommandTimeout, rs:ReshapeName) and, for a child rowset, its name and
// the relation to its parent.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct RowsetInfo {
    // The ElementType's name: "row" for the top level, the chapter column's name for a child.
    std::string ElementName = "row";
    // rs:updatable='true'. ADO writes it for every recordset that can be updated (fabricated
    // ones, and files opened with an updatable lock type) and leaves it out for read-only ones.
    bool Updatable = true;
    // rs:CommandTimeout, as written (recordsets that came from a command).
    std::optional<std::string> CommandTimeout;
    // rs:ReshapeName (data-shaped recordsets).
    std::optional<std::string> ReshapeName;
    // rs:relation decoded from hex: 12 bytes per related column pair (little-endian parent
    // ordinal, child ordinal, and a third word kept as read).
    std::optional<std::vector<uint8_t>> Relation;
};
