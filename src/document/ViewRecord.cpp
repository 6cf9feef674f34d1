#include "document/ViewRecord.h"

#include "document/BinaryIO.h"

namespace Zyl {

int ViewRecordIndex(int viewCode)
{
    switch (viewCode) {
    case 1: return 0;
    case 2: return 1;
    case 3: return 2;
    case 4:
    case 12: return 3;
    case 5: return 4;
    case 6: return 5;
    case 7: return 6;
    case 10:
    case 11: return 7;
    default: return -1;
    }
}

bool IsFlatView(int viewCode)
{
    return (viewCode >= 1 && viewCode <= 7) || viewCode == 10;
}

void WriteAxisGroup(BinaryWriter& out, const ViewRecord& view)
{
    out.writeInt16(view.LogX);
    out.writeInt32(view.LowerX);
    out.writeInt32(view.UpperX);
    out.writeInt32(view.LowerY);
    out.writeInt32(view.UpperY);
}

void ReadAxisGroup(BinaryReader& in, ViewRecord& view)
{
    view.LogX = in.readInt16();
    view.LowerX = in.readInt32();
    view.UpperX = in.readInt32();
    view.LowerY = in.readInt32();
    view.UpperY = in.readInt32();
}

void WriteAxisGroups(BinaryWriter& out, const ViewRecordArray& views)
{
    for (int index : kStoredViewOrder)
        WriteAxisGroup(out, views[static_cast<std::size_t>(index)]);
}

void ReadAxisGroups(BinaryReader& in, ViewRecordArray& views)
{
    for (int index : kStoredViewOrder)
        ReadAxisGroup(in, views[static_cast<std::size_t>(index)]);
}

} // namespace Zyl
