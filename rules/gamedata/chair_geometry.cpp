/*
 * Translates between chair numbers and screen positions, seen from the user's own chair.
 * Neighbours are found by stepping around the ring of m_chairCount chairs, the opposite chair by a
 * fixed ring of four. PositionOfChair and ChairAtPosition are built on the same helpers and must
 * be changed together to stay inverse; the remaining methods walk or list positions without
 * looking at chairs.
 */
#include "rules/gamedata/chair_geometry.h"

void CGameDataBase::ResetBase() {
    // Both the exit-request count and its tick go; ClearExitRequestTick keeps the count.
    m_baseWords[0] = 0;
    m_baseWords[1] = 0;
}

int CSeatGeometry::OwnChair() const { return m_services ? m_services->GetMyChair() : 0; }

int CSeatGeometry::IncrementChair(int chair) {
    if (m_chairCount < 1) return -1;
    return (chair + 1) % m_chairCount;
}

int CSeatGeometry::DecrementChair(int chair) {
    if (m_chairCount < 1) return -1;
    // The chair count is added first because the remainder of a negative number is negative in
    // C++: chair 0 of 4 gives 3 % 4 = 3.
    return (chair + m_chairCount - 1) % m_chairCount;
}

int CSeatGeometry::OppositeChair(int chair) { return (chair + 2) % 4; }

int CSeatGeometry::PositionOfChair(int chair) {
    // With four chairs and own chair 1, chairs 2, 3 and 0 land on positions 0, 1 and 2.
    const int own = OwnChair();
    // The order matters at a three-chair table, where own - 1 is also own + 2.
    if (chair == own) return 3;
    if (chair == IncrementChair(own)) return 0;
    if (chair == DecrementChair(own)) return 2;
    if (chair == OppositeChair(own)) return 1;
    return -1;
}

int CSeatGeometry::ChairAtPosition(int position) {
    const int own = OwnChair();
    switch (position) {
    case 3:
        return own;
    case 0:
        return IncrementChair(own);
    case 1:
        return OppositeChair(own);
    case 2:
        return DecrementChair(own);
    default:
        return -1;
    }
}

int CSeatGeometry::NextPosition(int position) {
    // With three chairs the walk skips the empty position 1: 0, 2, 3, then 0 again. PrevPosition
    // makes the same jump backwards.
    if (m_chairCount == 3 && position == 0) return 2;
    return (position + 1) % 4;
}

int CSeatGeometry::PrevPosition(int position) {
    if (m_chairCount == 3 && position == 2) return 0;
    return (position + 3) % 4;
}

void CSeatGeometry::GetSidePositions(int position, int* a, int* b) {
    int first = 0, second = 0;
    if (m_chairCount == 4) {
        if (position == 0 || position == 2)
            first = 1, second = 3;
        else if (position == 1 || position == 3)
            first = 0, second = 2;
        else
            return;
    } else if (m_chairCount == 3) {
        if (position == 0)
            first = 2, second = 3;
        else if (position == 2)
            first = 0, second = 3;
        else if (position == 1 || position == 3)
            first = 0, second = 2;
        else
            return;
    } else {
        // Other chair counts have no layout here, so both outputs become -1.
        first = second = -1;
    }
    if (a) *a = first;
    if (b) *b = second;
}

// Lists the two positions besides the given one and the user's own. For position 3 the outputs
// stay untouched as well, so callers need to set them beforehand.
void CSeatGeometry::GetOtherPositions(int position, int* a, int* b) {
    int first = 0, second = 0;
    switch (position) {
    case 0:
        first = 2, second = 1;
        break;
    case 1:
        first = 0, second = 2;
        break;
    case 2:
        first = 0, second = 1;
        break;
    default:
        return;
    }
    if (a) *a = first;
    if (b) *b = second;
}

int CSeatGeometry::PlaySound(const char* soundName, uint32_t flags) {
    return m_services ? m_services->PlayAppSound(soundName, flags) : 0;
}
