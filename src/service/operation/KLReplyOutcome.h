#pragma once

// How reading a reply ends the operation that asked for it.
enum class KLReplyOutcome { Finish, Cancel };
