"""A call with video for the GUI tests and benchmarks: the client accepts a vorlan-node's
invitation, that node invites the others (each sending the built-in test camera), and the caller
waits until every member's window draws pictures and the join pop-ups have closed by themselves.

    with nodes.Node(video_call.VIDEO_NODE) as first, nodes.Node(video_call.VIDEO_NODE) as second:
        ids, accepted_at = video_call.join(client, port, first, [second])
        video_call.wait_drawing(client, ids)
        video_call.wait_join_popups_closed(client)
"""

import time

import atspi
from video_frames import video_windows

# A peer that sends the test camera and accepts every invitation.
VIDEO_NODE = ["--video-in", "test", "--auto-answer", "accept"]
# The title of the pop-up each join shows.
JOIN_POPUP = "New member joined conference"


def join(client, port, inviter, joiners):
    """The client (on that port) accepts the inviter's invitation in its dialog, then the inviter
    invites each joiner. The member ids of inviter and joiners in order, and the monotonic time at
    which the client accepted."""
    inviter.send("invite 127.0.0.1:%d" % port)
    dialog = client.find(atspi.WINDOW, atspi.shown_as("Incoming invitation"))
    atspi.press(atspi.find(dialog, "push button", "Accept"))
    accepted_at = time.monotonic()
    inviter.wait_for("GcpJoinConfirmEvent")
    for joiner in joiners:
        inviter.send("invite " + joiner.address())
        joiner.wait_for("GcpJoinConfirmEvent")
    return [node.members()["ownId"] for node in [inviter] + list(joiners)], accepted_at


def wait_drawing(client, ids, timeout_s=180):
    """Until the video window of every member of ids has drawn more than ten pictures."""
    def drawing():
        windows = video_windows(client)
        return all(windows.get(user, {}).get("panel", {}).get("pictures", 0) > 10 for user in ids)
    atspi.wait_until(drawing, timeout_s=timeout_s, what="%d member windows drawing pictures" % len(ids))


def wait_join_popups_closed(client, timeout_s=120):
    """Until the pop-ups of the joins (each a window of its own, titled by its event) have closed."""
    atspi.wait_until(lambda: not client.find_all("frame", JOIN_POPUP, showing=False), timeout_s=timeout_s,
                     what="the join pop-ups closed")
