/*
 * Maps view codes to their axis records through the view table, and moves the stored part of each
 * record (LogX and the four limits) to and from a binary stream. The group functions both walk
 * kStoredViewOrder, so a writer and a reader see the records in the same file order.
 */
#include "document/ViewRecord.h"

#include "document/BinaryIO.h"
#include "document/ViewTable.h"

namespace Zyl {

int ViewRecordIndex(int viewCode)
{
    const ViewInfo* view = FindView(viewCode);
    return view ? view->record : -1;
}

bool IsFlatView(int viewCode)
{
    const ViewInfo* view = FindView(viewCode);
    return view && view->waterfall == ViewWaterfall::None;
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
    // Only records listed in kStoredViewOrder are written; any other record never reaches the
    // file.
    for (int index : kStoredViewOrder)
        WriteAxisGroup(out, views[static_cast<std::size_t>(index)]);
}

void ReadAxisGroups(BinaryReader& in, ViewRecordArray& views)
{
    for (int index : kStoredViewOrder)
        ReadAxisGroup(in, views[static_cast<std::size_t>(index)]);
}

} // namespace Zyl
