// HandSortView: the animated sort of the own hand (the sort button's bar sweeps over the hand
// trailing sparkles; the hand is sorted when the bar arrives). UI thread only.
#pragma once
#include <cstdint>
#include <memory>

class CMahjongBoard;
class PictureEntity;
struct ObjectEvent;
struct PictureInfo;
struct SortSparkleTrail;

class HandSortView {
public:
    explicit HandSortView(CMahjongBoard& board) : m_board(board) {}
    ~HandSortView();
    HandSortView(const HandSortView&) = delete;
    HandSortView& operator=(const HandSortView&) = delete;

    void SortHandAnimated();
    // Starts the trail's timed action; its id, 0 when the scene made none.
    uint64_t StartParticleTrail(const PictureInfo& particle, const ObjectEvent* done);
    // The sort bar has arrived (the hand is sorted) / the trail has ended.
    void OnSortBarArrived();
    void OnSortTrailEnded();
    // A sweep under way stops at once, its bar and sparkles gone, and sorts nothing later.
    void CancelSort();
    int CountSparkles() const;

    // The trail's particles while it runs (null when none runs).
    struct SparkleTrailDelete {
        void operator()(SortSparkleTrail* trail) const;
    };
    std::unique_ptr<SortSparkleTrail, SparkleTrailDelete> m_sparkleTrail;
    // 1 while the bar sweeps; the bar's picture (made with the board's controls; null until then).
    int32_t m_sortState = 0;
    PictureEntity* m_sortHandPicture = nullptr;

private:
    CMahjongBoard& m_board;
    uint64_t m_trailAction = 0;
};
