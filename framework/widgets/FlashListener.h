/*
 * Receives a movie widget's reports, tagged with its id: the movie's end, and each two-string
 * command the movie sends.
 */
#pragma once

#include <string>

namespace Lumo
{
class FlashListener
{
public:
    virtual ~FlashListener() = default;

    virtual void FlashMovieEnded(int id) {}
    virtual void FlashCommand(int id, const std::string& command, const std::string& arguments) {}
};
} // namespace Lumo
