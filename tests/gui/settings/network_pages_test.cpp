// Guards the network page on a real window (in this process, on a private X server): a bandwidth
// applied during a conference tells the page's observers that the own capabilities changed, with
// the own user id, once before and once after QoS is told (UpdateQosBandWidthEvent); outside a
// conference QoS is told and the observers hear nothing of it.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>

#include <string>
#include <vector>

#include "base/event/event_ids.h"
#include "base/subject/aspects.h"
#include "base/subject/observer.h"
#include "base/subject/scoped_attachment.h"
#include "config/config.h"
#include "gui/conference_control/conference_model.h"
#include "gui/controls/choice_controls.h"
#include "gui/settings/network_panel.h"
#include "support/event_recorder.h"
#include "support/gui/toolkit_frame_test.h"

namespace
{

// What the page's observers heard: each capabilities notice with its value and how many QoS
// updates had been sent by then.
struct CapabilitiesNotices : Observer
{
    explicit CapabilitiesNotices(EventRecorder& qos) : qos_(qos) {}
    void ExplicitUpdate(int32_t aspect, int32_t value) override
    {
        if (aspect == Aspect::MemberCapabilitiesChanged)
            heard.push_back({value, static_cast<int32_t>(qos_.Count(EventId::UpdateQosBandWidth))});
    }
    std::vector<std::vector<int32_t>> heard;

private:
    EventRecorder& qos_;
};

class NetworkPagesTest : public ToolkitFrameTest
{
protected:
    void MakePieces() override { pieces_.Ensure<ConferenceModel>(); }
};

TEST_F(NetworkPagesTest, ABandwidthAppliedInAConferenceTellsTheOwnCapabilitiesChangedAroundQos)
{
    for (const bool inConference : {false, true})
    {
        ConferenceModel::GetInstance()->SetInConference(inConference);
        auto* page = new NetworkPanel(frame_, wxID_ANY, "Network Settings");
        EventRecorder qos({EventId::UpdateQosBandWidth});
        CapabilitiesNotices notices(qos);
        ScopedAttachment attachment(*page, notices);
        page->GetDownloadField()->SetValue("9000");
        page->GetUploadField()->SetValue("700");
        page->Write();
        EXPECT_EQ(qos.Count(EventId::UpdateQosBandWidth), 1u) << inConference;
        EXPECT_EQ(Config::GetInstance()->GetNetworkUserUpload(), 700) << inConference;
        const int32_t own = static_cast<int32_t>(ConferenceModel::GetInstance()->GetOwnUserId());
        const std::vector<std::vector<int32_t>> expected =
            inConference ? std::vector<std::vector<int32_t>>{{own, 0}, {own, 1}}
                         : std::vector<std::vector<int32_t>>{};
        EXPECT_EQ(notices.heard, expected) << inConference;
        attachment.Reset();
        page->Destroy();
        wxTheApp->ProcessIdle();
    }
}

} // namespace
