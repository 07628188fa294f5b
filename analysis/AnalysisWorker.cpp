#include "processor/Vk05AudioProcessor.h"

void Vk05AudioProcessor::run()
{
    while (! threadShouldExit())
        wait (20);
}
