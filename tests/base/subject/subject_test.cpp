// Guards the observer pattern: walk orders of the notification forms, detach and attach
// from inside an update (deferred until the outermost notification ends), nested
// notifications, a null observer, and scoped attachments (which end with their scope, move
// on to another subject, and outlive a subject that goes first).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/subject/scoped_attachment.h"
#include "base/subject/subject.h"
#include "support/log_capture.h"

namespace
{

// Records every update as "<name>:<form>" into a shared journal and runs an optional
// action inside the update.
class Recorder : public Observer
{
public:
    // The journal is borrowed and must outlive the recorder. Sharing one journal among several
    // recorders is what makes the call order between observers visible.
    Recorder(std::string name, std::vector<std::string>* journal) : name_(std::move(name)), journal_(journal)
    {
    }

    void Update() override { Record("update"); }
    void ExplicitUpdate(int32_t aspect, int32_t value) override
    {
        Record("value" + std::to_string(aspect) + "=" + std::to_string(value));
    }
    void UpdateValues(int32_t aspect, int32_t a, int32_t b, int32_t c, int32_t d) override
    {
        // The four values are joined without a separator, so 1, 2, 3, 4 reads "1234"; single
        // digits keep the entry unambiguous.
        Record("values" + std::to_string(aspect) + "=" + std::to_string(a) + std::to_string(b) +
               std::to_string(c) + std::to_string(d));
    }
    void UpdateText(int32_t aspect, std::string text) override
    {
        Record("text" + std::to_string(aspect) + "=" + text);
    }
    void UpdateNumber(int32_t number) override { Record("number=" + std::to_string(number)); }

    // Runs inside each update, whatever its form, until it is cleared; empty means the update is
    // only recorded.
    std::function<void()> action;

private:
    void Record(const std::string& form)
    {
        // The entry is written before the action runs, so whatever a nested notification records
        // comes after the update that caused it.
        journal_->push_back(name_ + ":" + form);
        if (action)
        {
            // A copy is run because an action may clear or replace the member, which would
            // otherwise destroy the function while it is executing.
            auto run = action;
            run();
        }
    }

    std::string name_;
    std::vector<std::string>* journal_;
};

class SubjectTest : public ::testing::Test
{
protected:
    SubjectTest() : a_("A", &journal_), b_("B", &journal_), c_("C", &journal_), d_("D", &journal_) {}

    void AttachAbc()
    {
        subject_.Attach(&a_);
        subject_.Attach(&b_);
        subject_.Attach(&c_);
    }

    // Swapping empties the journal, so each expectation sees only the entries made since the
    // previous call.
    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(journal_);
        return taken;
    }

    using Strings = std::vector<std::string>;

    std::vector<std::string> journal_;
    Subject subject_;
    Recorder a_;
    Recorder b_;
    Recorder c_;
    Recorder d_;
};

TEST_F(SubjectTest, ForwardFormsWalkFirstToLastAndNotifyWalksBackwards)
{
    AttachAbc();
    subject_.NotifyValue(3, 9);
    EXPECT_EQ(Take(), (Strings{"A:value3=9", "B:value3=9", "C:value3=9"}));
    subject_.NotifyText(2, "hi");
    EXPECT_EQ(Take(), (Strings{"A:text2=hi", "B:text2=hi", "C:text2=hi"}));
    subject_.NotifyValues(1, 1, 2, 3, 4);
    EXPECT_EQ(Take(), (Strings{"A:values1=1234", "B:values1=1234", "C:values1=1234"}));
    subject_.NotifyNumber(5);
    EXPECT_EQ(Take(), (Strings{"A:number=5", "B:number=5", "C:number=5"}));
    // The only form here that walks from last to first; the tests below that attach or detach
    // during Notify depend on this direction.
    subject_.Notify();
    EXPECT_EQ(Take(), (Strings{"C:update", "B:update", "A:update"}));
}

TEST_F(SubjectTest, ObserverAttachedTwiceIsCalledTwiceAndDetachRemovesOneEntry)
{
    subject_.Attach(&a_);
    subject_.Attach(&a_);
    subject_.NotifyNumber(1);
    EXPECT_EQ(Take(), (Strings{"A:number=1", "A:number=1"}));
    // Takes away one of A's two entries, so the next notification reaches A once.
    subject_.Detach(&a_);
    subject_.Detach(&b_); // not attached: nothing happens
    subject_.NotifyNumber(2);
    EXPECT_EQ(Take(), (Strings{"A:number=2"}));
}

TEST_F(SubjectTest, SelfDetachDuringAWalkIsDeferredAndTheRestAreStillCalled)
{
    AttachAbc();
    // B's entry has to stay in place until the walk ends. Erasing it at once would move C into B's
    // position, and a walk by position would then step over C.
    b_.action = [&] { subject_.Detach(&b_); };
    subject_.NotifyValue(1, 1);
    EXPECT_EQ(Take(), (Strings{"A:value1=1", "B:value1=1", "C:value1=1"}));
    EXPECT_EQ(subject_.GetObserverCount(), 2u);
    subject_.NotifyValue(1, 2);
    EXPECT_EQ(Take(), (Strings{"A:value1=2", "C:value1=2"}));
}

TEST_F(SubjectTest, ObserverDetachedByAnEarlierOneIsSkippedInTheSameWalk)
{
    AttachAbc();
    // A is called first and C has not had its turn yet, so the pending detach alone must keep C
    // from being called.
    a_.action = [&] { subject_.Detach(&c_); };
    subject_.NotifyText(0, "x");
    EXPECT_EQ(Take(), (Strings{"A:text0=x", "B:text0=x"}));
    c_.action = nullptr;
    a_.action = [&] { subject_.Detach(&a_); }; // Notify walks B, A: A detaches itself last
    subject_.Notify();
    EXPECT_EQ(Take(), (Strings{"B:update", "A:update"}));
    // Only B is left: C went after the first walk and A after the second.
    EXPECT_EQ(subject_.GetObserverCount(), 1u);
}

TEST_F(SubjectTest, DetachAndReattachInOneUpdateKeepsTheObserverOnce)
{
    AttachAbc();
    b_.action = [&]
    {
        // The attach has to take back the detach that is still pending. A second entry beside the
        // first would raise the count to 4, and a removal left pending would lower it to 2. B also
        // keeps its place between A and C.
        subject_.Detach(&b_);
        subject_.Attach(&b_);
    };
    subject_.NotifyValue(1, 1);
    EXPECT_EQ(Take(), (Strings{"A:value1=1", "B:value1=1", "C:value1=1"}));
    b_.action = nullptr;
    EXPECT_EQ(subject_.GetObserverCount(), 3u);
    subject_.NotifyValue(1, 2);
    EXPECT_EQ(Take(), (Strings{"A:value1=2", "B:value1=2", "C:value1=2"}));
}

TEST_F(SubjectTest, ObserverAttachedDuringAForwardWalkIsReachedButNotDuringNotify)
{
    subject_.Attach(&a_);
    subject_.Attach(&b_);
    // D is appended behind B. A forward walk still comes to that position, so D gets the value in
    // the same notification.
    a_.action = [&]
    {
        subject_.Attach(&d_);
        // Cleared so that later walks do not attach D once more.
        a_.action = nullptr;
    };
    subject_.NotifyValue(1, 1);
    EXPECT_EQ(Take(), (Strings{"A:value1=1", "B:value1=1", "D:value1=1"}));

    subject_.Detach(&d_);
    // Notify starts at the end, so when B attaches D the new last position already lies behind the
    // walk. D is first called by the next Notify, and then before the others.
    b_.action = [&]
    {
        subject_.Attach(&d_);
        b_.action = nullptr;
    };
    subject_.Notify();
    EXPECT_EQ(Take(), (Strings{"B:update", "A:update"}));
    subject_.Notify();
    EXPECT_EQ(Take(), (Strings{"D:update", "B:update", "A:update"}));
}

TEST_F(SubjectTest, NestedNotificationLeavesDeferredRemovalToTheOuterOne)
{
    AttachAbc();
    size_t countAfterInner = 0;
    a_.action = [&]
    {
        // Cleared before the inner notification, which calls A again; otherwise A would start
        // another one each time without end.
        a_.action = nullptr;
        c_.action = [&] { subject_.Detach(&c_); };
        subject_.NotifyNumber(7); // inner walk: C detaches itself
        c_.action = nullptr;
        // Read after the inner walk has ended but while the outer one still stands at A.
        countAfterInner = subject_.GetObserverCount();
    };
    subject_.NotifyValue(1, 1);
    EXPECT_EQ(countAfterInner, 3u); // still in place while the outer walk runs
    // C recorded number 7 before asking for its detach. The outer walk then goes on to B and
    // passes C over, so C has no value entry.
    EXPECT_EQ(Take(), (Strings{"A:value1=1", "A:number=7", "B:number=7", "C:number=7", "B:value1=1"}));
    EXPECT_EQ(subject_.GetObserverCount(), 2u);
    subject_.Notify();
    EXPECT_EQ(Take(), (Strings{"B:update", "A:update"}));
}

TEST_F(SubjectTest, NullObserverIsReportedAndNotAttached)
{
    LogCapture log;
    subject_.Attach(nullptr);
    EXPECT_EQ(subject_.GetObserverCount(), 0u);
    EXPECT_EQ(log.Count("\"Assert: observer == 0\"\n"), 1u);
    // Both walking directions must cope with an empty list, where a stored null would be called.
    subject_.NotifyValue(0, 0);
    subject_.Notify();
}

TEST_F(SubjectTest, ScopedAttachmentEndsWithItsScope)
{
    {
        // Attaches at once, and the end of the block detaches; the notification after it must
        // leave no entry.
        ScopedAttachment attachment(subject_, a_);
        EXPECT_TRUE(attachment.IsAttached());
        EXPECT_EQ(attachment.GetSubject(), &subject_);
        attachment.Attach(subject_, a_); // already there: not attached twice
        EXPECT_EQ(subject_.GetObserverCount(), 1u);
        subject_.NotifyValue(1, 2);
    }
    EXPECT_EQ(subject_.GetObserverCount(), 0u);
    subject_.NotifyValue(1, 3);
    EXPECT_EQ(Take(), (Strings{"A:value1=2"}));
}

TEST_F(SubjectTest, ScopedAttachmentMovesToAnotherSubjectAndResets)
{
    Subject other;
    ScopedAttachment attachment(subject_, a_);
    // An attachment holds one subject at a time, so attaching to other first detaches from
    // subject_.
    attachment.Attach(other, a_);
    EXPECT_EQ(subject_.GetObserverCount(), 0u);
    EXPECT_EQ(other.GetObserverCount(), 1u);
    subject_.NotifyValue(1, 1);
    other.NotifyValue(2, 2);
    EXPECT_EQ(Take(), (Strings{"A:value2=2"}));
    attachment.Reset();
    EXPECT_FALSE(attachment.IsAttached());
    EXPECT_EQ(other.GetObserverCount(), 0u);
    attachment.Reset(); // nothing left to detach
}

TEST_F(SubjectTest, ScopedAttachmentResetInsideAnUpdateIsDeferred)
{
    AttachAbc();
    ScopedAttachment attachment(subject_, d_);
    // D stands last, so the reset comes before its turn. The detach follows the same deferral as a
    // direct one: D's entry stays during the walk, and the count drops from 4 to 3 when it ends.
    a_.action = [&] { attachment.Reset(); };
    subject_.NotifyValue(1, 1); // D is skipped: its detach was asked for before its turn
    EXPECT_EQ(Take(), (Strings{"A:value1=1", "B:value1=1", "C:value1=1"}));
    EXPECT_EQ(subject_.GetObserverCount(), 3u);
}

TEST_F(SubjectTest, ScopedAttachmentOutlivesItsSubject)
{
    // Declared outside the block so that the subject is destroyed first, the reverse of the usual
    // order.
    ScopedAttachment attachment;
    {
        auto subject = std::make_unique<Subject>();
        attachment.Attach(*subject, a_);
        subject->NotifyValue(1, 1);
    }
    // The subject is gone: the attachment holds nothing, and its end touches no freed memory
    // (AddressSanitizer would report a use after free).
    EXPECT_FALSE(attachment.IsAttached());
    EXPECT_EQ(attachment.GetSubject(), nullptr);
    attachment.Attach(subject_, a_); // a new subject is attached, whatever its address
    subject_.NotifyValue(2, 2);
    // One entry from each subject shows that the attachment worked again after losing its first
    // one.
    EXPECT_EQ(Take(), (Strings{"A:value1=1", "A:value2=2"}));
}

} // namespace
